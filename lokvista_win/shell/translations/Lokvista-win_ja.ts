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
    <message>
        <source>Waiting for another removal to finish...</source>
        <translation>別の削除が終わるのを待っています...</translation>
    </message>
    <message>
        <source>Waiting for the removal of user id %1 (process %2) to finish...</source>
        <translation>ユーザー ID %1 (プロセス %2) の削除が終わるのを待っています...</translation>
    </message>
    <message>
        <source>Waiting for the removal of user id %1 to finish...</source>
        <translation>ユーザー ID %1 の削除が終わるのを待っています...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a program of user id %2 that does not answer as a removal of this program does. Waiting for it to let go...</source>
        <translation>削除ロック %1 は、このプログラムの削除として応答しないユーザー ID %2 のプログラムが保持しています。解放されるのを待っています...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a socket of user id %2 that does not listen: it is not a removal of this program. Waiting for it to let go...</source>
        <translation>削除ロック %1 は、待ち受けていないユーザー ID %2 のソケットが保持しています。このプログラムの削除ではありません。解放されるのを待っています...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a socket that does not listen: it is not a removal of this program. Waiting for it to let go...</source>
        <translation>削除ロック %1 は、待ち受けていないソケットが保持しています。このプログラムの削除ではありません。解放されるのを待っています...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a socket of user id %2 whose queue is full: it is not a removal of this program. Waiting for it to let go...</source>
        <translation>削除ロック %1 は、キューが満杯のユーザー ID %2 のソケットが保持しています。このプログラムの削除ではありません。解放されるのを待っています...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a socket whose queue is full: it is not a removal of this program. Waiting for it to let go...</source>
        <translation>削除ロック %1 は、キューが満杯のソケットが保持しています。このプログラムの削除ではありません。解放されるのを待っています...</translation>
    </message>
</context>
<context>
    <name>FailureText</name>
    <message>
        <source>The item is not a file.</source>
        <translation>この項目はファイルではありません。</translation>
    </message>
    <message>
        <source>The item is not a directory.</source>
        <translation>この項目はフォルダーではありません。</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept is gone.</source>
        <translation>コピーが残りません: 残すコピーがなくなっています。</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept is a link now.</source>
        <translation>コピーが残りません: 残すコピーがリンクになっています。</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept is no longer a folder.</source>
        <translation>コピーが残りません: 残すコピーがフォルダーではなくなっています。</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept is no longer a file.</source>
        <translation>コピーが残りません: 残すコピーがファイルではなくなっています。</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept no longer has the size of the one to be removed.</source>
        <translation>コピーが残りません: 残すコピーのサイズが削除するファイルと一致しなくなっています。</translation>
    </message>
    <message>
        <source>The removal was cancelled before the file was checked.</source>
        <translation>ファイルを確認する前に削除がキャンセルされました。</translation>
    </message>
    <message>
        <source>The copy that is kept is gone.</source>
        <translation>残すコピーがなくなっています。</translation>
    </message>
    <message>
        <source>No copy that is kept holds the same bytes.</source>
        <translation>同じ内容を持つ残すコピーがありません。</translation>
    </message>
    <message>
        <source>The file or the copy that is kept cannot be read.</source>
        <translation>ファイルまたは残すコピーを読み取れません。</translation>
    </message>
    <message>
        <source>The file no longer matches the copy that is kept.</source>
        <translation>ファイルが、残すコピーと一致しなくなっています。</translation>
    </message>
    <message>
        <source>A file of the folder no longer matches the folder that is kept.</source>
        <translation>フォルダー内のファイルが残すフォルダーと一致しなくなっています。</translation>
    </message>
    <message>
        <source>Another item took its name after it was checked.</source>
        <translation>確認後に別の項目が同じ名前になりました。</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: its entry %1 cannot be read.</source>
        <translation>照合後にフォルダーが変更されました: 項目 %1 を読み取れません。</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds a subfolder, %1.</source>
        <translation>照合後にフォルダーが変更されました: サブフォルダー %1 があります。</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds a symbolic link, %1.</source>
        <translation>照合後にフォルダーが変更されました: シンボリックリンク %1 があります。</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds an entry that is not a file, %1.</source>
        <translation>照合後にフォルダーが変更されました: ファイルではない項目 %1 があります。</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds a hidden file, %1.</source>
        <translation>照合後にフォルダーが変更されました: 隠しファイル %1 があります。</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds %1 files of %2 bytes, the group entry %3 files of %4 bytes.</source>
        <translation>照合後にフォルダーが変更されました: %1 個のファイル (%2 バイト) がありますが、グループの項目は %3 個 (%4 バイト) です。</translation>
    </message>
    <message>
        <source>Its path now passes through a link, which could lead outside the scanned folders.</source>
        <translation>パスがリンクを経由するようになったため、スキャンしたフォルダーの外を指している可能性があります。</translation>
    </message>
    <message>
        <source>Its folder was removed, moved or replaced since it was found, so it was left alone.</source>
        <translation>検出後にフォルダーが削除、移動、または置き換えられたため、そのままにしました。</translation>
    </message>
    <message>
        <source>It lies outside the scanned folders.</source>
        <translation>スキャンしたフォルダーの外にあります。</translation>
    </message>
    <message>
        <source>Its path is not a plain absolute path (it holds &quot;.&quot; or &quot;..&quot;).</source>
        <translation>パスが単純な絶対パスではありません (&quot;.&quot; または &quot;..&quot; を含みます)。</translation>
    </message>
    <message>
        <source>The entry is no longer in its group.</source>
        <translation>この項目はもうグループにありません。</translation>
    </message>
    <message>
        <source>The removal method %1 is unknown.</source>
        <translation>削除方法 %1 は不明です。</translation>
    </message>
    <message>
        <source>No target folder is set.</source>
        <translation>移動先フォルダーが設定されていません。</translation>
    </message>
    <message>
        <source>The target folder lies inside the folder.</source>
        <translation>移動先フォルダーがこのフォルダーの中にあります。</translation>
    </message>
    <message>
        <source>The target folder cannot be created.</source>
        <translation>移動先フォルダーを作成できません。</translation>
    </message>
    <message>
        <source>No free name is left in the target folder.</source>
        <translation>移動先フォルダーに使える名前が残っていません。</translation>
    </message>
    <message>
        <source>A folder is not moved to another volume: only files are copied there.</source>
        <translation>フォルダーは別のボリュームには移動しません。コピーされるのはファイルだけです。</translation>
    </message>
    <message>
        <source>The file changed while it was copied.</source>
        <translation>コピー中にファイルが変更されました。</translation>
    </message>
    <message>
        <source>The copy came out incomplete.</source>
        <translation>コピーが不完全です。</translation>
    </message>
    <message>
        <source>The file was copied but cannot be removed from its folder.</source>
        <translation>ファイルはコピーされましたが、元のフォルダーから削除できません。</translation>
    </message>
    <message>
        <source>The removal failed.</source>
        <translation>削除に失敗しました。</translation>
    </message>
    <message>
        <source>the system gave no reason for the failure</source>
        <translation>システムは失敗の理由を示しませんでした</translation>
    </message>
    <message>
        <source>there is no space left on the volume</source>
        <translation>ボリュームに空き容量がありません</translation>
    </message>
    <message>
        <source>the disk quota is used up</source>
        <translation>ディスククォータを使い切りました</translation>
    </message>
    <message>
        <source>the file is larger than the system allows</source>
        <translation>ファイルがシステムで許可されたサイズを超えています</translation>
    </message>
    <message>
        <source>permission was denied</source>
        <translation>アクセスが拒否されました</translation>
    </message>
    <message>
        <source>the volume is read-only</source>
        <translation>ボリュームは読み取り専用です</translation>
    </message>
    <message>
        <source>the disk reported a read or write error</source>
        <translation>ディスクが読み取りまたは書き込みのエラーを報告しました</translation>
    </message>
    <message>
        <source>the file is in use</source>
        <translation>ファイルは使用中です</translation>
    </message>
    <message>
        <source>the name is too long</source>
        <translation>名前が長すぎます</translation>
    </message>
    <message>
        <source>the trash cannot take files from this volume</source>
        <translation>ごみ箱はこのボリュームのファイルを受け入れられません</translation>
    </message>
    <message>
        <source>the file is read-only</source>
        <translation>ファイルは読み取り専用です</translation>
    </message>
    <message>
        <source>it is a link to a file of another user</source>
        <translation>別のユーザーのファイルへのリンクです</translation>
    </message>
    <message>
        <source>it is a link to something other than a regular file</source>
        <translation>通常のファイル以外のものへのリンクです</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>通常のファイルではありません</translation>
    </message>
    <message>
        <source>the file was not written completely</source>
        <translation>ファイルが完全には書き込まれませんでした</translation>
    </message>
    <message>
        <source>It is the very item that is kept, under another name (a hard link, or another path to it).</source>
        <translation>残す項目そのものが別の名前で現れています (ハードリンク、または同じ項目への別のパス)。</translation>
    </message>
    <message>
        <source>Whether it is still the item that was checked cannot be told, so it was left alone.</source>
        <translation>確認した項目のままかどうか判断できないため、そのままにしました。</translation>
    </message>
    <message>
        <source>No copy of it is sure to be left: the folder of the copy that is kept was removed, moved or replaced since it was found.</source>
        <translation>コピーが残るとは限りません: 残すコピーのフォルダーが検出後に削除、移動、または置き換えられました。</translation>
    </message>
    <message>
        <source>No copy of it is sure to be left: the path of the copy that is kept now passes through a link.</source>
        <translation>コピーが残るとは限りません: 残すコピーのパスがリンクを経由するようになりました。</translation>
    </message>
    <message>
        <source>No copy of it is sure to be left: the copy that is kept cannot be reached where it was found.</source>
        <translation>コピーが残るとは限りません: 残すコピーに、検出した場所から到達できません。</translation>
    </message>
    <message>
        <source>The volume can move it there only in a way that could replace an item of the target folder, so it was not moved.</source>
        <translation>このボリュームでは移動先フォルダーの項目を置き換えるおそれのある方法でしか移動できないため、移動しませんでした。</translation>
    </message>
    <message>
        <source>The file&apos;s bytes differ from those of the copy that is kept.</source>
        <translation>ファイルのバイトが、残すコピーのバイトと異なります。</translation>
    </message>
    <message>
        <source>Nothing was removed: the removal lock %1 cannot be taken.</source>
        <translation>何も削除されませんでした: 削除ロック %1 を取得できません。</translation>
    </message>
    <message>
        <source>The copy that is kept belongs to another user (user id %1).</source>
        <translation>残すコピーは別のユーザー (ユーザー ID %1) のものです。</translation>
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
    <message>
        <source>The maximum file size cannot be less than the minimum file size.</source>
        <translation>最大ファイルサイズは最小ファイルサイズより小さくできません。</translation>
    </message>
    <message>
        <source>Please select the folder where the deleted files will be moved to.</source>
        <translation>削除したファイルの移動先フォルダーを選択してください。</translation>
    </message>
    <message>
        <source>You cannot change settings of preferences while the scan is in progress.</source>
        <translation>スキャン中は設定を変更できません。</translation>
    </message>
    <message>
        <source>The selected files will be permanently deleted, are you sure to delete?</source>
        <translation>選択したファイルを完全に削除します。削除してもよろしいですか?</translation>
    </message>
    <message>
        <source>Selected files will be moved into the Trash, and it may be permanently deleted if the files&apos; size is too large. Are you sure you want to delete them?</source>
        <translation>選択したファイルをごみ箱に移動します。サイズが大きすぎるファイルは完全に削除される場合があります。削除してもよろしいですか?</translation>
    </message>
    <message>
        <source>%1 of these groups would keep no copy at all.</source>
        <translation>これらのグループのうち %1 個は、コピーが 1 つも残りません。</translation>
    </message>
</context>
<context>
    <name>Genernal</name>
    <message>
        <source>Enable similar images function</source>
        <translation>類似画像の検出を有効にする</translation>
    </message>
    <message>
        <source>Similarity Comparison Algorithms</source>
        <translation>類似度の比較アルゴリズム</translation>
    </message>
    <message>
        <source>Smart Selection</source>
        <translation>スマート選択</translation>
    </message>
    <message>
        <source>Histogram Data Comparison (Quality First)</source>
        <translation>ヒストグラム比較（品質優先）</translation>
    </message>
    <message>
        <source>pHash Data Comparison (Speed First)</source>
        <translation>pHash 比較（速度優先）</translation>
    </message>
    <message>
        <source>Histogram similarity</source>
        <translation>ヒストグラムの類似度</translation>
    </message>
    <message>
        <source>The basic algorithm detects similar images quickly but vaguely, the larger the value, the higher the similarty.</source>
        <translation>基本アルゴリズムは類似画像をすばやく大まかに検出します。値が大きいほど、より高い類似度が必要になります。</translation>
    </message>
    <message>
        <source>Features similarity</source>
        <translation>特徴の類似度</translation>
    </message>
    <message>
        <source>The advanced algorithm detects similar images through feature points in the image. Using this algorithm, detecting simialr images takes more time, but the result will be more accurate. The larger the value, the higher the similarity.</source>
        <translation>高度なアルゴリズムは画像の特徴点から類似画像を検出します。時間はかかりますが、結果はより正確です。値が大きいほど、より高い類似度が必要になります。</translation>
    </message>
    <message>
        <source>No comparision between different types of images</source>
        <translation>種類の異なる画像は比較しない</translation>
    </message>
    <message>
        <source>Compare images with similar size and aspect ratio (within ratio)</source>
        <translation>サイズと縦横比が近い画像のみ比較する（比率の範囲内）</translation>
    </message>
    <message>
        <source>Select similar images for removal following preset rules below </source>
        <translation>以下のルールで削除する類似画像を選択する </translation>
    </message>
    <message>
        <source>Follow the duplicates removal rule</source>
        <translation>重複ファイルの削除ルールに従う</translation>
    </message>
    <message>
        <source>Select high-resolution similar images for removal</source>
        <translation>高解像度の類似画像を選択する</translation>
    </message>
    <message>
        <source>Select low-resolution similar images for removal</source>
        <translation>低解像度の類似画像を選択する</translation>
    </message>
    <message>
        <source>Select high-quality similar images for removal</source>
        <translation>高画質の類似画像を選択する</translation>
    </message>
    <message>
        <source>Select low-quality similar images for removal</source>
        <translation>低画質の類似画像を選択する</translation>
    </message>
</context>
<context>
    <name>IgnoreList</name>
    <message>
        <source>Remove method</source>
        <translation>削除方法</translation>
    </message>
    <message>
        <source>Remove permanently</source>
        <translation>完全に削除</translation>
    </message>
    <message>
        <source>Move to Folder</source>
        <translation>フォルダーに移動</translation>
    </message>
    <message>
        <source>Select minimum and maximum file size</source>
        <translation>ファイルサイズの下限と上限</translation>
    </message>
    <message>
        <source>Minimum file size </source>
        <translation>最小ファイルサイズ </translation>
    </message>
    <message>
        <source>KB</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>Maximum file size</source>
        <translation>最大ファイルサイズ</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>Ignore folders and files in the list</source>
        <translation>リスト内のフォルダーとファイルを無視する</translation>
    </message>
    <message>
        <source>Add folder</source>
        <translation>フォルダーを追加</translation>
    </message>
    <message>
        <source>Add files</source>
        <translation>ファイルを追加</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>クリア</translation>
    </message>
    <message>
        <source>Support or Ignore</source>
        <translation>対象または除外</translation>
    </message>
    <message>
        <source>Scan only file formats:</source>
        <translation>次の形式のみスキャン:</translation>
    </message>
    <message>
        <source>Ignore scanning file formats:</source>
        <translation>次の形式をスキャンしない:</translation>
    </message>
    <message>
        <source>Separate extensions with comma, such as txt, avi, dll</source>
        <translation>拡張子はカンマで区切ります（例: txt, avi, dll）</translation>
    </message>
    <message>
        <source>Ignore system hidden folders and files</source>
        <translation>システムの隠しフォルダーとファイルを無視する</translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation>ごみ箱に移動</translation>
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
    <message>
        <source>Open Project</source>
        <translation>プロジェクトを開く</translation>
    </message>
    <message>
        <source>Save Project</source>
        <translation>プロジェクトを保存</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>言語</translation>
    </message>
    <message>
        <source>User Guide</source>
        <translation>ユーザーガイド</translation>
    </message>
    <message>
        <source>Product FAQ</source>
        <translation>よくある質問</translation>
    </message>
    <message>
        <source>Feedback and Support</source>
        <translation>フィードバックとサポート</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>アップデートを確認</translation>
    </message>
    <message>
        <source>About</source>
        <translation>バージョン情報</translation>
    </message>
    <message>
        <source>New</source>
        <translation>新規</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>ファイルを開く</translation>
    </message>
    <message>
        <source>The project file could not be opened:
%1</source>
        <translation>プロジェクト ファイルを開けませんでした:
%1</translation>
    </message>
    <message>
        <source>Abnormal Exit Detected During Last Deletion</source>
        <translation>前回の削除中に異常終了しました</translation>
    </message>
    <message>
        <source>Show Log in File Manager</source>
        <translation>ファイルマネージャーでログを表示</translation>
    </message>
    <message>
        <source>The program exited unexpectedly during the last batch deletion.</source>
        <translation>前回の一括削除中にプログラムが予期せず終了しました。</translation>
    </message>
    <message>
        <source>The picture module could not be loaded, so similar images cannot be found and RAW and HEIF pictures cannot be shown. Everything else works as usual.</source>
        <translation>画像モジュールを読み込めなかったため、類似画像の検索と RAW および HEIF 画像の表示はできません。その他の機能は通常どおり使用できます。</translation>
    </message>
    <message>
        <source>Language not saved</source>
        <translation>言語は保存されていません</translation>
    </message>
    <message>
        <source>The language could not be saved in %1: %2. The choice holds for this run only.</source>
        <translation>言語を %1 に保存できませんでした: %2。この選択はプログラムを終了するまで有効です。</translation>
    </message>
    <message>
        <source>Files left out because their names are not valid UTF-8: %1</source>
        <translation>名前が有効な UTF-8 ではないため除外したファイル: %1</translation>
    </message>
    <message>
        <source>Folders left out with everything in them, because their names are not valid UTF-8: %1</source>
        <translation>名前が有効な UTF-8 ではないため、中身ごと除外したフォルダー: %1</translation>
    </message>
    <message>
        <source>The project was opened without %1 of its entries:</source>
        <translation>プロジェクトは %1 件の項目を除いて開かれました:</translation>
    </message>
</context>
<context>
    <name>Perferences</name>
    <message>
        <source>General</source>
        <translation>全般</translation>
    </message>
    <message>
        <source>Duplicate files</source>
        <translation>重複ファイル</translation>
    </message>
    <message>
        <source>Similar images</source>
        <translation>類似画像</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>既定値</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ProjectLeftOut</name>
    <message>
        <source>its folder changed while the project was opened: %1</source>
        <translation>プロジェクトを開いている間にフォルダーが変わりました: %1</translation>
    </message>
    <message>
        <source>its path in the file does not decode (a bad percent code, a NUL byte or text that is not UTF-8): %1</source>
        <translation>ファイル内のパスをデコードできません (不正なパーセントコード、NUL バイト、または UTF-8 ではないテキスト): %1</translation>
    </message>
    <message>
        <source>its path is not a plain absolute path (relative, or with an empty, &quot;.&quot; or &quot;..&quot; part): %1</source>
        <translation>パスが単純な絶対パスではありません (相対パス、または空の部分、&quot;.&quot;、&quot;..&quot; を含む): %1</translation>
    </message>
    <message>
        <source>its group repeats the key of an earlier group: %1</source>
        <translation>グループのキーが前のグループと重複しています: %1</translation>
    </message>
    <message>
        <source>its group pairs a similar-image entry with a file that is not a picture: %1</source>
        <translation>グループが類似画像の項目と画像ではないファイルを組み合わせています: %1</translation>
    </message>
</context>
<context>
    <name>PxIgnoreListWidget</name>
    <message>
        <source>Select Folder</source>
        <translation>フォルダーを選択</translation>
    </message>
    <message>
        <source>Select Files</source>
        <translation>ファイルを選択</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Select folder</source>
        <translation>フォルダーを選択</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>エラー</translation>
    </message>
</context>
<context>
    <name>PxPreferencesDialog</name>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>General</source>
        <translation>全般</translation>
    </message>
    <message>
        <source>Duplicate files</source>
        <translation>重複ファイル</translation>
    </message>
    <message>
        <source>Similar images</source>
        <translation>類似画像</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>注意</translation>
    </message>
    <message>
        <source>Settings not saved</source>
        <translation>設定は保存されていません</translation>
    </message>
    <message>
        <source>The settings could not be saved to %1: %2. The previous settings are kept.</source>
        <translation>設定を %1 に保存できませんでした: %2。以前の設定が保持されます。</translation>
    </message>
</context>
<context>
    <name>PxSelectionWidget</name>
    <message>
        <source>No higher priority is left for another folder. Lower the priorities in the list first.</source>
        <translation>別のフォルダーに割り当てられる上位の優先度が残っていません。先にリストの優先度を下げてください。</translation>
    </message>
    <message>
        <source>%1 is not a number.</source>
        <translation>%1 は数値ではありません。</translation>
    </message>
    <message>
        <source>%1 is added.</source>
        <translation>%1 は既に使われています。</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>エラー</translation>
    </message>
</context>
<context>
    <name>QAbout</name>
    <message>
        <source>About</source>
        <translation>バージョン情報</translation>
    </message>
    <message>
        <source>More Info</source>
        <translation>詳細情報</translation>
    </message>
    <message>
        <source>Version </source>
        <translation>バージョン </translation>
    </message>
    <message>
        <source>Copyright © %1 %2. All rights reserved.</source>
        <translation>Copyright © %1 %2. All rights reserved.</translation>
    </message>
</context>
<context>
    <name>ResultForm</name>
    <message>
        <source>Quorix Lokvista</source>
        <translation>Quorix Lokvista</translation>
    </message>
    <message>
        <source>&lt; Back</source>
        <translation>&lt; 戻る</translation>
    </message>
    <message>
        <source>Similar image</source>
        <translation>類似画像</translation>
    </message>
    <message>
        <source>All</source>
        <translation>すべて</translation>
    </message>
    <message>
        <source>Document</source>
        <translation>文書</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>画像</translation>
    </message>
    <message>
        <source>Music</source>
        <translation>音楽</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>動画</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>フォルダー</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>その他</translation>
    </message>
    <message>
        <source>Overview</source>
        <translation>概要</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>重複</translation>
    </message>
    <message>
        <source>Similar</source>
        <translation>類似</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>検索</translation>
    </message>
    <message>
        <source>Selected</source>
        <translation>選択数</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名前</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Count</source>
        <translation>件数</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>種類</translation>
    </message>
    <message>
        <source>Processing...</source>
        <translation>処理中...</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>0MB</source>
        <translation>0MB</translation>
    </message>
    <message>
        <source>200</source>
        <translation>200</translation>
    </message>
    <message>
        <source>files selected.</source>
        <translation>個のファイルを選択しました。</translation>
    </message>
    <message>
        <source>2.8M</source>
        <translation>2.8M</translation>
    </message>
    <message>
        <source>of storage space will be freed up.</source>
        <translation>のディスク容量を解放できます。</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>一時停止</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Loading Data</source>
        <translation>データを読み込み中</translation>
    </message>
    <message>
        <source>Data is still loading, please wait...</source>
        <translation>データを読み込んでいます。しばらくお待ちください...</translation>
    </message>
    <message>
        <source>This scan could not complete the image matching process due to &lt;br&gt;memory and disk space limitations. Please delete duplicate files&lt;br&gt;or select fewer folders and try again. Ensure at least 1GB of &lt;br&gt;memory and 1GB of free space on the system drive is available. &lt;br&gt;For further assistance, contact </source>
        <translation>メモリとディスク容量が不足したため、このスキャンでは&lt;br&gt;画像の比較を完了できませんでした。重複ファイルを削除するか、&lt;br&gt;選択するフォルダーを減らしてからもう一度お試しください。&lt;br&gt;1GB 以上のメモリと、システムドライブに 1GB 以上の空き容量を確保してください。&lt;br&gt;詳しくは次の宛先までお問い合わせください: </translation>
    </message>
    <message>
        <source>Incomplete scan</source>
        <translation>スキャンが完了していません</translation>
    </message>
    <message>
        <source>Remove permanently</source>
        <translation>完全に削除</translation>
    </message>
    <message>
        <source>Move to Folder</source>
        <translation>フォルダーに移動</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation>フォルダーを選択</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>No Selected Files!</source>
        <translation>ファイルが選択されていません。</translation>
    </message>
    <message>
        <source>No selected</source>
        <translation>選択なし</translation>
    </message>
    <message>
        <source>The current group has no selected files.</source>
        <translation>現在のグループには選択されたファイルがありません。</translation>
    </message>
    <message>
        <source>Delete Failed</source>
        <translation>削除に失敗しました</translation>
    </message>
    <message>
        <source>Some files could not be deleted. Please check the error messages.</source>
        <translation>一部のファイルを削除できませんでした。エラーメッセージを確認してください。</translation>
    </message>
    <message>
        <source>Failed to delete the file: %1</source>
        <translation>ファイルを削除できませんでした: %1</translation>
    </message>
    <message>
        <source>The file was not found.</source>
        <translation>ファイルが見つかりません。</translation>
    </message>
    <message>
        <source>The file type is unsupported.</source>
        <translation>このファイルの種類はサポートされていません。</translation>
    </message>
    <message>
        <source>Failed to move the file to the recycle bin.</source>
        <translation>ファイルをごみ箱に移動できませんでした。</translation>
    </message>
    <message>
        <source>Failed to move the file.</source>
        <translation>ファイルを移動できませんでした。</translation>
    </message>
    <message>
        <source>Permission denied. Please check the file&apos;s access rights.</source>
        <translation>アクセスが拒否されました。ファイルのアクセス権を確認してください。</translation>
    </message>
    <message>
        <source>The file is currently in use and cannot be deleted.</source>
        <translation>ファイルは使用中のため削除できません。</translation>
    </message>
    <message>
        <source>An unknown error occurred while deleting the file.</source>
        <translation>ファイルの削除中に不明なエラーが発生しました。</translation>
    </message>
    <message>
        <source>Select Newest</source>
        <translation>新しいものを選択</translation>
    </message>
    <message>
        <source>Select Oldest</source>
        <translation>古いものを選択</translation>
    </message>
    <message>
        <source>Select by Filename</source>
        <translation>ファイル名で選択</translation>
    </message>
    <message>
        <source>Select by Priority</source>
        <translation>優先度で選択</translation>
    </message>
    <message>
        <source>Select high-resolution</source>
        <translation>高解像度を選択</translation>
    </message>
    <message>
        <source>Select low-resolution</source>
        <translation>低解像度を選択</translation>
    </message>
    <message>
        <source>Select high-quality</source>
        <translation>高画質を選択</translation>
    </message>
    <message>
        <source>Select low-quality</source>
        <translation>低画質を選択</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>すべて選択</translation>
    </message>
    <message>
        <source>Deselect</source>
        <translation>選択を解除</translation>
    </message>
    <message>
        <source>Show Only Duplicate Files</source>
        <translation>重複ファイルのみ表示</translation>
    </message>
    <message>
        <source>Show Only Selected Files</source>
        <translation>選択したファイルのみ表示</translation>
    </message>
    <message>
        <source>Show All Files</source>
        <translation>すべてのファイルを表示</translation>
    </message>
    <message>
        <source>Similarity</source>
        <translation>類似度</translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation>ごみ箱に移動</translation>
    </message>
    <message>
        <source>Moving to the folder failed: %1.</source>
        <translation>フォルダーへの移動に失敗しました: %1。</translation>
    </message>
    <message>
        <source>Moving to the trash failed: %1.</source>
        <translation>ごみ箱への移動に失敗しました: %1。</translation>
    </message>
    <message>
        <source>Deletion failed: %1.</source>
        <translation>削除に失敗しました: %1。</translation>
    </message>
    <message>
        <source>The system&apos;s reason: %1.</source>
        <translation>システムが示した理由: %1。</translation>
    </message>
</context>
<context>
    <name>Selection</name>
    <message>
        <source>Scan method</source>
        <translation>スキャン方法</translation>
    </message>
    <message>
        <source>Randomly read parts of the file for comparison to improve scanning efficiency</source>
        <translation>ファイルの一部をランダムに読み取って比較し、スキャンを速くする</translation>
    </message>
    <message>
        <source>Read the entire file contents to improve accuracy</source>
        <translation>ファイル全体を読み取って比較し、精度を高める</translation>
    </message>
    <message>
        <source>Files with the same name and size</source>
        <translation>名前とサイズが同じファイル</translation>
    </message>
    <message>
        <source>Select duplicates for removal following preset rules below</source>
        <translation>以下のルールで削除する重複ファイルを選択する</translation>
    </message>
    <message>
        <source>Select newest duplicates for removal</source>
        <translation>最も新しい重複ファイルを選択する</translation>
    </message>
    <message>
        <source>Select oldest duplicates for removal</source>
        <translation>最も古い重複ファイルを選択する</translation>
    </message>
    <message>
        <source>Select duplicates for removal by filename</source>
        <translation>ファイル名で重複ファイルを選択する</translation>
    </message>
    <message>
        <source>Select duplicates for removal from prioritized location</source>
        <translation>優先する場所の重複ファイルを選択する</translation>
    </message>
    <message>
        <source>Priority</source>
        <translation>優先度</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>パス</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>追加</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>The larger the value, the higher priority to delete. Double click to change the value and it&apos;s priority.</source>
        <translation>値が大きいほど削除の優先度が高くなります。ダブルクリックすると値（優先度）を変更できます。</translation>
    </message>
    <message>
        <source>Scanning duplicate directories</source>
        <translation>重複フォルダーをスキャンする</translation>
    </message>
</context>
<context>
    <name>SplitButton</name>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
</context>
<context>
    <name>TImageListView</name>
    <message>
        <source>Ignore this item</source>
        <translation>この項目を無視</translation>
    </message>
    <message>
        <source>Delete this item</source>
        <translation>この項目を削除</translation>
    </message>
    <message>
        <source>Select by Filename</source>
        <translation>ファイル名で選択</translation>
    </message>
    <message>
        <source>Select by Priority</source>
        <translation>優先度で選択</translation>
    </message>
    <message>
        <source>Select Newest</source>
        <translation>最新のものを選択</translation>
    </message>
    <message>
        <source>Select Oldest</source>
        <translation>最も古いものを選択</translation>
    </message>
    <message>
        <source>Select high-quality</source>
        <translation>高画質を選択</translation>
    </message>
    <message>
        <source>Select low-quality</source>
        <translation>低画質を選択</translation>
    </message>
    <message>
        <source>Select high-resolution</source>
        <translation>高解像度を選択</translation>
    </message>
    <message>
        <source>Select low-resolution</source>
        <translation>低解像度を選択</translation>
    </message>
    <message>
        <source>Delete selected</source>
        <translation>選択した項目を削除</translation>
    </message>
    <message>
        <source>Ignore this group</source>
        <translation>このグループを無視</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>読み込み中</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>読み込み中...</translation>
    </message>
    <message>
        <source>Date Created:</source>
        <translation>作成日:</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>サイズ:</translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation>解像度:</translation>
    </message>
    <message>
        <source>Path:</source>
        <translation>パス:</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>ファイルマネージャーで表示</translation>
    </message>
</context>
<context>
    <name>TOpenSaveThread</name>
    <message>
        <source>the results hold text that a project file cannot store</source>
        <translation>結果に、プロジェクトファイルに保存できないテキストが含まれています</translation>
    </message>
    <message>
        <source>an unexpected error stopped the save</source>
        <translation>予期しないエラーにより保存が中止されました</translation>
    </message>
</context>
</TS>
