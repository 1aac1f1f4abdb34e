<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en_US">
<context>
    <name>CustomProgressDialog</name>
    <message>
        <source>Deleting, please wait...</source>
        <translation>削除しています。しばらくお待ちください...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Canceling, please wait</source>
        <translation>キャンセルしています。しばらくお待ちください</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Scanning and removing duplicate files</source>
        <translation>重複ファイルをスキャンして削除しています</translation>
    </message>
</context>
<context>
    <name>SplitButton</name>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
</context>
</TS>
