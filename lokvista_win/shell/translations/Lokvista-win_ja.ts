<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en_US">
<context>
    <name>MainWindow</name>
    <message>
        <source>Scanning and removing duplicate files</source>
        <translation>重複ファイルをスキャンして削除しています</translation>
    </message>
</context>
</TS>
