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
    <name>GLanguage</name>
    <message>
        <source>info</source>
        <translation>情報</translation>
    </message>
    <message>
        <source>The folder has been added.</source>
        <translation>このフォルダーは既に追加されています。</translation>
    </message>
    <message>
        <source>To avoid deleting system files, it is not allowed to directly import the whole system disk for scanning, please import the target folders under the system disk instead.</source>
        <translation>システムファイルの削除を防ぐため、システムディスク全体をスキャンすることはできません。代わりに、システムディスク内の対象フォルダーを追加してください。</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation>フォルダーを選択</translation>
    </message>
    <message>
        <source>folders added</source>
        <translation>個のフォルダーを追加済み</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Scanning and removing duplicate files</source>
        <translation>重複ファイルをスキャンして削除しています</translation>
    </message>
    <message>
        <source>Quorix Lokvista</source>
        <translation>Quorix Lokvista</translation>
    </message>
    <message>
        <source>0 folders added</source>
        <translation>0 個のフォルダーを追加済み</translation>
    </message>
    <message>
        <source>Files Scanned</source>
        <translation>スキャン済みファイル</translation>
    </message>
    <message>
        <source>Duplicates Found</source>
        <translation>見つかった重複</translation>
    </message>
    <message>
        <source>Found</source>
        <translation>合計サイズ</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>スキャン</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>注意</translation>
    </message>
    <message>
        <source>The current scan results have not been saved. Do you want to save the file?</source>
        <translation>現在のスキャン結果は保存されていません。ファイルに保存しますか？</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>ファイルを保存</translation>
    </message>
    <message>
        <source>The scan results could not be saved to:
%1</source>
        <translation>スキャン結果を次の場所に保存できませんでした:
%1</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>New Scan</source>
        <translation>新規スキャン</translation>
    </message>
    <message>
        <source>Show results</source>
        <translation>結果を表示</translation>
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
