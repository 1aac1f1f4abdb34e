<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name></name>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Open</source>
        <comment>verb</comment>
        <translation>開く</translation>
    </message>
    <message>
        <source>Open</source>
        <comment>adjective</comment>
        <translation>開いている</translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>Remind me later</source>
        <translation>後で通知する</translation>
    </message>
</context>
</TS>
