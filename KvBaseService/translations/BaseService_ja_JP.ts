<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en_US">
<context>
    <name>KvUpdateInfoWndCtrWin</name>
    <message>
        <source>is available!</source>
        <translation>の新しいバージョンが利用可能です！</translation>
    </message>
    <message>
        <source>A new version of</source>
        <translation>新しいバージョン</translation>
    </message>
    <message>
        <source>is now available---you have</source>
        <translation>が利用可能になりました。現在のバージョンは</translation>
    </message>
    <message>
        <source>. Would you like to download it now?</source>
        <translation> です。今すぐダウンロードしますか？</translation>
    </message>
    <message>
        <source>Release notes:</source>
        <translation>リリースノート：</translation>
    </message>
    <message>
        <source>Skip This Version</source>
        <translation>このバージョンをスキップ</translation>
    </message>
    <message>
        <source>Remind Me Later</source>
        <translation>後で通知する</translation>
    </message>
    <message>
        <source>Install Update</source>
        <translation>アップデートをインストール</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Software Update</source>
        <translation>ソフトウェア更新</translation>
    </message>
    <message>
        <source>Checking for updates...</source>
        <translation>更新プログラムを確認しています...</translation>
    </message>
    <message>
        <source>You’re up-to-date!</source>
        <translation>すでに最新のバージョンです！</translation>
    </message>
    <message>
        <source>is currently the newest version available.</source>
        <translation>は最新のバージョンです。</translation>
    </message>
    <message>
        <source>No Internet</source>
        <translation>インターネットに接続されていません</translation>
    </message>
    <message>
        <source>Cannot connect to update server.</source>
        <translation>更新サービスに接続できませんでした。</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>再試行</translation>
    </message>
    <message>
        <source>Downloading updates...</source>
        <translation>更新プログラムをダウンロードしています...</translation>
    </message>
    <message>
        <source>The new version will be installed to complete the update.</source>
        <translation>アップデートを完了するため、新しいバージョンがインストールされます。</translation>
    </message>
    <message>
        <source>Update Not Verified</source>
        <translation>更新プログラムを検証できません</translation>
    </message>
    <message>
        <source>The downloaded update failed verification and was deleted. Nothing was installed.</source>
        <translation>ダウンロードした更新プログラムは検証に失敗したため削除されました。何もインストールされていません。</translation>
    </message>
    <message>
        <source>Updates are not available in this build.</source>
        <translation>このビルドでは更新プログラムを利用できません。</translation>
    </message>
    <message>
        <source>The update could not be started.</source>
        <translation>更新プログラムを開始できませんでした。</translation>
    </message>
    <message>
        <source>Download Failed</source>
        <translation>ダウンロードに失敗しました</translation>
    </message>
    <message>
        <source>There is not enough free disk space for the update.</source>
        <translation>更新に必要な空きディスク容量が足りません。</translation>
    </message>
    <message>
        <source>The download of the update was cut short.</source>
        <translation>更新プログラムのダウンロードが途中で切断されました。</translation>
    </message>
    <message>
        <source>The download of the update stalled.</source>
        <translation>更新プログラムのダウンロードが停止しました。</translation>
    </message>
    <message>
        <source>The update server answered with status %1.</source>
        <translation>更新サーバーがステータス %1 を返しました。</translation>
    </message>
    <message>
        <source>The library that checks the update's signature could not be loaded (%1). Nothing was installed.</source>
        <translation>更新プログラムの署名を確認するライブラリを読み込めませんでした (%1)。何もインストールされていません。</translation>
    </message>
</context>
</TS>
