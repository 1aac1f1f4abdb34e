<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en_US">
<context>
    <name>CustomProgressDialog</name>
    <message>
        <source>Deleting, please wait...</source>
        <translation>Wird gelöscht, bitte warten...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Canceling, please wait</source>
        <translation>Wird abgebrochen, bitte warten</translation>
    </message>
    <message>
        <source>Waiting for another removal to finish...</source>
        <translation>Warten, bis ein anderes Entfernen endet...</translation>
    </message>
    <message>
        <source>Waiting for the removal of user id %1 (process %2) to finish...</source>
        <translation>Warten, bis das Entfernen von Benutzer-ID %1 (Prozess %2) endet...</translation>
    </message>
    <message>
        <source>Waiting for the removal of user id %1 to finish...</source>
        <translation>Warten, bis das Entfernen von Benutzer-ID %1 endet...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a program of user id %2 that does not answer as a removal of this program does. Waiting for it to let go...</source>
        <translation>Die Entfernungssperre %1 wird von einem Programm der Benutzer-ID %2 gehalten, das nicht wie ein Entfernen dieses Programms antwortet. Warten, bis es sie freigibt...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a socket of user id %2 that does not listen: it is not a removal of this program. Waiting for it to let go...</source>
        <translation>Die Entfernungssperre %1 wird von einem Socket der Benutzer-ID %2 gehalten, der nicht lauscht: Es ist kein Entfernen dieses Programms. Warten, bis er sie freigibt...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a socket that does not listen: it is not a removal of this program. Waiting for it to let go...</source>
        <translation>Die Entfernungssperre %1 wird von einem Socket gehalten, der nicht lauscht: Es ist kein Entfernen dieses Programms. Warten, bis er sie freigibt...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a socket of user id %2 whose queue is full: it is not a removal of this program. Waiting for it to let go...</source>
        <translation>Die Entfernungssperre %1 wird von einem Socket der Benutzer-ID %2 gehalten, dessen Warteschlange voll ist: Es ist kein Entfernen dieses Programms. Warten, bis er sie freigibt...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a socket whose queue is full: it is not a removal of this program. Waiting for it to let go...</source>
        <translation>Die Entfernungssperre %1 wird von einem Socket gehalten, dessen Warteschlange voll ist: Es ist kein Entfernen dieses Programms. Warten, bis er sie freigibt...</translation>
    </message>
</context>
<context>
    <name>FailureText</name>
    <message>
        <source>The item is not a file.</source>
        <translation>Das Element ist keine Datei.</translation>
    </message>
    <message>
        <source>The item is not a directory.</source>
        <translation>Das Element ist kein Ordner.</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept is gone.</source>
        <translation>Es bliebe keine Kopie übrig: Die behaltene Kopie ist nicht mehr vorhanden.</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept is a link now.</source>
        <translation>Es bliebe keine Kopie übrig: Die behaltene Kopie ist jetzt eine Verknüpfung.</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept is no longer a folder.</source>
        <translation>Es bliebe keine Kopie übrig: Die behaltene Kopie ist kein Ordner mehr.</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept is no longer a file.</source>
        <translation>Es bliebe keine Kopie übrig: Die behaltene Kopie ist keine Datei mehr.</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept no longer has the size of the one to be removed.</source>
        <translation>Es bliebe keine Kopie übrig: Die behaltene Kopie hat nicht mehr die Größe der zu entfernenden.</translation>
    </message>
    <message>
        <source>The removal was cancelled before the file was checked.</source>
        <translation>Das Entfernen wurde abgebrochen, bevor die Datei geprüft wurde.</translation>
    </message>
    <message>
        <source>The copy that is kept is gone.</source>
        <translation>Die behaltene Kopie ist nicht mehr vorhanden.</translation>
    </message>
    <message>
        <source>No copy that is kept holds the same bytes.</source>
        <translation>Keine behaltene Kopie enthält dieselben Bytes.</translation>
    </message>
    <message>
        <source>The file or the copy that is kept cannot be read.</source>
        <translation>Die Datei oder die behaltene Kopie kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The file no longer matches the copy that is kept.</source>
        <translation>Die Datei stimmt nicht mehr mit der behaltenen Kopie überein.</translation>
    </message>
    <message>
        <source>A file of the folder no longer matches the folder that is kept.</source>
        <translation>Eine Datei des Ordners stimmt nicht mehr mit dem behaltenen Ordner überein.</translation>
    </message>
    <message>
        <source>Another item took its name after it was checked.</source>
        <translation>Nach der Prüfung hat ein anderes Element seinen Namen übernommen.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: its entry %1 cannot be read.</source>
        <translation>Der Ordner hat sich seit dem Abgleich geändert: Sein Eintrag %1 kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds a subfolder, %1.</source>
        <translation>Der Ordner hat sich seit dem Abgleich geändert: Er enthält einen Unterordner, %1.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds a symbolic link, %1.</source>
        <translation>Der Ordner hat sich seit dem Abgleich geändert: Er enthält eine symbolische Verknüpfung, %1.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds an entry that is not a file, %1.</source>
        <translation>Der Ordner hat sich seit dem Abgleich geändert: Er enthält einen Eintrag, der keine Datei ist, %1.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds a hidden file, %1.</source>
        <translation>Der Ordner hat sich seit dem Abgleich geändert: Er enthält eine versteckte Datei, %1.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds %1 files of %2 bytes, the group entry %3 files of %4 bytes.</source>
        <translation>Der Ordner hat sich seit dem Abgleich geändert: Er enthält %1 Dateien mit %2 Bytes, der Gruppeneintrag %3 Dateien mit %4 Bytes.</translation>
    </message>
    <message>
        <source>Its path now passes through a link, which could lead outside the scanned folders.</source>
        <translation>Der Pfad führt jetzt über eine Verknüpfung, die aus den durchsuchten Ordnern hinausführen könnte.</translation>
    </message>
    <message>
        <source>Its folder was removed, moved or replaced since it was found, so it was left alone.</source>
        <translation>Der Ordner, in dem es lag, wurde seit dem Fund entfernt, verschoben oder ersetzt; daher blieb es unangetastet.</translation>
    </message>
    <message>
        <source>It lies outside the scanned folders.</source>
        <translation>Es liegt außerhalb der durchsuchten Ordner.</translation>
    </message>
    <message>
        <source>Its path is not a plain absolute path (it holds &quot;.&quot; or &quot;..&quot;).</source>
        <translation>Der Pfad ist kein einfacher absoluter Pfad (er enthält &quot;.&quot; oder &quot;..&quot;).</translation>
    </message>
    <message>
        <source>The entry is no longer in its group.</source>
        <translation>Der Eintrag ist nicht mehr in seiner Gruppe.</translation>
    </message>
    <message>
        <source>The removal method %1 is unknown.</source>
        <translation>Die Entfernungsmethode %1 ist unbekannt.</translation>
    </message>
    <message>
        <source>No target folder is set.</source>
        <translation>Es ist kein Zielordner festgelegt.</translation>
    </message>
    <message>
        <source>The target folder lies inside the folder.</source>
        <translation>Der Zielordner liegt innerhalb des Ordners.</translation>
    </message>
    <message>
        <source>The target folder cannot be created.</source>
        <translation>Der Zielordner kann nicht erstellt werden.</translation>
    </message>
    <message>
        <source>No free name is left in the target folder.</source>
        <translation>Im Zielordner ist kein freier Name mehr verfügbar.</translation>
    </message>
    <message>
        <source>A folder is not moved to another volume: only files are copied there.</source>
        <translation>Ein Ordner wird nicht auf einen anderen Datenträger verschoben: Dorthin werden nur Dateien kopiert.</translation>
    </message>
    <message>
        <source>The file changed while it was copied.</source>
        <translation>Die Datei wurde während des Kopierens geändert.</translation>
    </message>
    <message>
        <source>The copy came out incomplete.</source>
        <translation>Die Kopie ist unvollständig.</translation>
    </message>
    <message>
        <source>The file was copied but cannot be removed from its folder.</source>
        <translation>Die Datei wurde kopiert, kann aber nicht aus ihrem Ordner entfernt werden.</translation>
    </message>
    <message>
        <source>The removal failed.</source>
        <translation>Das Entfernen ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>the system gave no reason for the failure</source>
        <translation>das System hat keinen Grund für den Fehler angegeben</translation>
    </message>
    <message>
        <source>there is no space left on the volume</source>
        <translation>auf dem Datenträger ist kein Platz mehr frei</translation>
    </message>
    <message>
        <source>the disk quota is used up</source>
        <translation>das Speicherkontingent ist aufgebraucht</translation>
    </message>
    <message>
        <source>the file is larger than the system allows</source>
        <translation>die Datei ist größer, als das System erlaubt</translation>
    </message>
    <message>
        <source>permission was denied</source>
        <translation>der Zugriff wurde verweigert</translation>
    </message>
    <message>
        <source>the volume is read-only</source>
        <translation>der Datenträger ist schreibgeschützt</translation>
    </message>
    <message>
        <source>the disk reported a read or write error</source>
        <translation>der Datenträger meldete einen Lese- oder Schreibfehler</translation>
    </message>
    <message>
        <source>the file is in use</source>
        <translation>die Datei wird gerade verwendet</translation>
    </message>
    <message>
        <source>the name is too long</source>
        <translation>der Name ist zu lang</translation>
    </message>
    <message>
        <source>the trash cannot take files from this volume</source>
        <translation>der Papierkorb kann keine Dateien von diesem Datenträger aufnehmen</translation>
    </message>
    <message>
        <source>the file is read-only</source>
        <translation>die Datei ist schreibgeschützt</translation>
    </message>
    <message>
        <source>it is a link to a file of another user</source>
        <translation>es ist eine Verknüpfung zu einer Datei eines anderen Benutzers</translation>
    </message>
    <message>
        <source>it is a link to something other than a regular file</source>
        <translation>es ist eine Verknüpfung zu etwas anderem als einer gewöhnlichen Datei</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>es ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>the file was not written completely</source>
        <translation>die Datei wurde nicht vollständig geschrieben</translation>
    </message>
    <message>
        <source>It is the very item that is kept, under another name (a hard link, or another path to it).</source>
        <translation>Es ist genau das behaltene Element unter einem anderen Namen (eine harte Verknüpfung oder ein anderer Pfad dorthin).</translation>
    </message>
    <message>
        <source>Whether it is still the item that was checked cannot be told, so it was left alone.</source>
        <translation>Ob es noch das geprüfte Element ist, lässt sich nicht feststellen; daher blieb es unangetastet.</translation>
    </message>
    <message>
        <source>No copy of it is sure to be left: the folder of the copy that is kept was removed, moved or replaced since it was found.</source>
        <translation>Es bliebe nicht sicher eine Kopie übrig: Der Ordner der behaltenen Kopie wurde seit dem Fund entfernt, verschoben oder ersetzt.</translation>
    </message>
    <message>
        <source>No copy of it is sure to be left: the path of the copy that is kept now passes through a link.</source>
        <translation>Es bliebe nicht sicher eine Kopie übrig: Der Pfad der behaltenen Kopie führt jetzt über eine Verknüpfung.</translation>
    </message>
    <message>
        <source>No copy of it is sure to be left: the copy that is kept cannot be reached where it was found.</source>
        <translation>Es bliebe nicht sicher eine Kopie übrig: Die behaltene Kopie ist dort, wo sie gefunden wurde, nicht erreichbar.</translation>
    </message>
    <message>
        <source>The volume can move it there only in a way that could replace an item of the target folder, so it was not moved.</source>
        <translation>Das Laufwerk kann es nur so dorthin verschieben, dass ein Element im Zielordner ersetzt werden könnte; daher wurde es nicht verschoben.</translation>
    </message>
    <message>
        <source>The file&apos;s bytes differ from those of the copy that is kept.</source>
        <translation>Die Bytes der Datei weichen von denen der behaltenen Kopie ab.</translation>
    </message>
    <message>
        <source>Nothing was removed: the removal lock %1 cannot be taken.</source>
        <translation>Es wurde nichts entfernt: Die Entfernungssperre %1 lässt sich nicht belegen.</translation>
    </message>
    <message>
        <source>The copy that is kept belongs to another user (user id %1).</source>
        <translation>Die behaltene Kopie gehört einem anderen Benutzer (Benutzer-ID %1).</translation>
    </message>
</context>
<context>
    <name>GLanguage</name>
    <message>
        <source>info</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>The folder has been added.</source>
        <translation>Der Ordner wurde bereits hinzugefügt.</translation>
    </message>
    <message>
        <source>To avoid deleting system files, it is not allowed to directly import the whole system disk for scanning, please import the target folders under the system disk instead.</source>
        <translation>Damit keine Systemdateien gelöscht werden, kann nicht die gesamte Systemfestplatte gescannt werden. Fügen Sie stattdessen die gewünschten Ordner auf dieser Festplatte hinzu.</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation>Ordner auswählen</translation>
    </message>
    <message>
        <source>folders added</source>
        <translation>Ordner hinzugefügt</translation>
    </message>
    <message>
        <source>The maximum file size cannot be less than the minimum file size.</source>
        <translation>Die maximale Dateigröße darf nicht kleiner als die minimale Dateigröße sein.</translation>
    </message>
    <message>
        <source>Please select the folder where the deleted files will be moved to.</source>
        <translation>Bitte wählen Sie den Ordner, in den die gelöschten Dateien verschoben werden.</translation>
    </message>
    <message>
        <source>You cannot change settings of preferences while the scan is in progress.</source>
        <translation>Während eines Scans können die Einstellungen nicht geändert werden.</translation>
    </message>
    <message>
        <source>The selected files will be permanently deleted, are you sure to delete?</source>
        <translation>Die ausgewählten Dateien werden endgültig gelöscht. Möchten Sie sie wirklich löschen?</translation>
    </message>
    <message>
        <source>Selected files will be moved into the Trash, and it may be permanently deleted if the files&apos; size is too large. Are you sure you want to delete them?</source>
        <translation>Die ausgewählten Dateien werden in den Papierkorb verschoben; zu große Dateien werden dabei möglicherweise endgültig gelöscht. Möchten Sie sie wirklich löschen?</translation>
    </message>
    <message>
        <source>%1 of these groups would keep no copy at all.</source>
        <translation>%1 dieser Gruppen würde überhaupt keine Kopie behalten.</translation>
    </message>
</context>
<context>
    <name>Genernal</name>
    <message>
        <source>Enable similar images function</source>
        <translation>Suche nach ähnlichen Bildern aktivieren</translation>
    </message>
    <message>
        <source>Similarity Comparison Algorithms</source>
        <translation>Vergleichsalgorithmen</translation>
    </message>
    <message>
        <source>Smart Selection</source>
        <translation>Intelligente Auswahl</translation>
    </message>
    <message>
        <source>Histogram Data Comparison (Quality First)</source>
        <translation>Histogrammvergleich (Qualität zuerst)</translation>
    </message>
    <message>
        <source>pHash Data Comparison (Speed First)</source>
        <translation>pHash-Vergleich (Geschwindigkeit zuerst)</translation>
    </message>
    <message>
        <source>Histogram similarity</source>
        <translation>Histogramm-Ähnlichkeit</translation>
    </message>
    <message>
        <source>The basic algorithm detects similar images quickly but vaguely, the larger the value, the higher the similarty.</source>
        <translation>Der einfache Algorithmus findet ähnliche Bilder schnell, aber ungenau. Je größer der Wert, desto höher die verlangte Ähnlichkeit.</translation>
    </message>
    <message>
        <source>Features similarity</source>
        <translation>Merkmalsähnlichkeit</translation>
    </message>
    <message>
        <source>The advanced algorithm detects similar images through feature points in the image. Using this algorithm, detecting simialr images takes more time, but the result will be more accurate. The larger the value, the higher the similarity.</source>
        <translation>Der erweiterte Algorithmus findet ähnliche Bilder anhand von Merkmalspunkten im Bild. Die Suche dauert länger, das Ergebnis ist aber genauer. Je größer der Wert, desto höher die verlangte Ähnlichkeit.</translation>
    </message>
    <message>
        <source>No comparision between different types of images</source>
        <translation>Bilder verschiedener Typen nicht vergleichen</translation>
    </message>
    <message>
        <source>Compare images with similar size and aspect ratio (within ratio)</source>
        <translation>Bilder mit ähnlicher Größe und Seitenverhältnis vergleichen (Toleranz)</translation>
    </message>
    <message>
        <source>Select similar images for removal following preset rules below </source>
        <translation>Ähnliche Bilder nach den folgenden Regeln zum Entfernen auswählen </translation>
    </message>
    <message>
        <source>Follow the duplicates removal rule</source>
        <translation>Regel für Duplikate übernehmen</translation>
    </message>
    <message>
        <source>Select high-resolution similar images for removal</source>
        <translation>Ähnliche Bilder mit hoher Auflösung auswählen</translation>
    </message>
    <message>
        <source>Select low-resolution similar images for removal</source>
        <translation>Ähnliche Bilder mit niedriger Auflösung auswählen</translation>
    </message>
    <message>
        <source>Select high-quality similar images for removal</source>
        <translation>Ähnliche Bilder mit hoher Qualität auswählen</translation>
    </message>
    <message>
        <source>Select low-quality similar images for removal</source>
        <translation>Ähnliche Bilder mit niedriger Qualität auswählen</translation>
    </message>
</context>
<context>
    <name>IgnoreList</name>
    <message>
        <source>Remove method</source>
        <translation>Entfernungsmethode</translation>
    </message>
    <message>
        <source>Remove permanently</source>
        <translation>Endgültig löschen</translation>
    </message>
    <message>
        <source>Move to Folder</source>
        <translation>In einen Ordner verschieben</translation>
    </message>
    <message>
        <source>Select minimum and maximum file size</source>
        <translation>Minimale und maximale Dateigröße</translation>
    </message>
    <message>
        <source>Minimum file size </source>
        <translation>Minimale Dateigröße </translation>
    </message>
    <message>
        <source>KB</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>Maximum file size</source>
        <translation>Maximale Dateigröße</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>Ignore folders and files in the list</source>
        <translation>Ordner und Dateien der Liste ignorieren</translation>
    </message>
    <message>
        <source>Add folder</source>
        <translation>Ordner hinzufügen</translation>
    </message>
    <message>
        <source>Add files</source>
        <translation>Dateien hinzufügen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Support or Ignore</source>
        <translation>Einschließen oder ignorieren</translation>
    </message>
    <message>
        <source>Scan only file formats:</source>
        <translation>Nur diese Formate scannen:</translation>
    </message>
    <message>
        <source>Ignore scanning file formats:</source>
        <translation>Diese Formate ignorieren:</translation>
    </message>
    <message>
        <source>Separate extensions with comma, such as txt, avi, dll</source>
        <translation>Erweiterungen durch Kommas trennen, z. B. txt, avi, dll</translation>
    </message>
    <message>
        <source>Ignore system hidden folders and files</source>
        <translation>Versteckte Systemordner und -dateien ignorieren</translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation>In den Papierkorb verschieben</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Scanning and removing duplicate files</source>
        <translation>Doppelte Dateien werden gesucht und entfernt</translation>
    </message>
    <message>
        <source>Quorix Lokvista</source>
        <translation>Quorix Lokvista</translation>
    </message>
    <message>
        <source>0 folders added</source>
        <translation>0 Ordner hinzugefügt</translation>
    </message>
    <message>
        <source>Files Scanned</source>
        <translation>Dateien gescannt</translation>
    </message>
    <message>
        <source>Duplicates Found</source>
        <translation>Gefundene Duplikate</translation>
    </message>
    <message>
        <source>Found</source>
        <translation>Gefunden</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>Scannen</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>The current scan results have not been saved. Do you want to save the file?</source>
        <translation>Die aktuellen Scanergebnisse wurden nicht gespeichert. Möchten Sie sie in einer Datei speichern?</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>Datei speichern</translation>
    </message>
    <message>
        <source>The scan results could not be saved to:
%1</source>
        <translation>Die Scanergebnisse konnten nicht gespeichert werden unter:
%1</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>New Scan</source>
        <translation>Neuer Scan</translation>
    </message>
    <message>
        <source>Show results</source>
        <translation>Ergebnisse</translation>
    </message>
    <message>
        <source>Open Project</source>
        <translation>Projekt öffnen</translation>
    </message>
    <message>
        <source>Save Project</source>
        <translation>Projekt speichern</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>User Guide</source>
        <translation>Benutzerhandbuch</translation>
    </message>
    <message>
        <source>Product FAQ</source>
        <translation>Produkt-FAQ</translation>
    </message>
    <message>
        <source>Feedback and Support</source>
        <translation>Feedback und Support</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>Nach Updates suchen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>Datei öffnen</translation>
    </message>
    <message>
        <source>The project file could not be opened:
%1</source>
        <translation>Die Projektdatei konnte nicht geöffnet werden:
%1</translation>
    </message>
    <message>
        <source>Abnormal Exit Detected During Last Deletion</source>
        <translation>Unerwartetes Beenden beim letzten Löschen</translation>
    </message>
    <message>
        <source>Show Log in File Manager</source>
        <translation>Protokoll im Dateimanager anzeigen</translation>
    </message>
    <message>
        <source>The program exited unexpectedly during the last batch deletion.</source>
        <translation>Das Programm wurde beim letzten Sammellöschen unerwartet beendet.</translation>
    </message>
    <message>
        <source>The picture module could not be loaded, so similar images cannot be found and RAW and HEIF pictures cannot be shown. Everything else works as usual.</source>
        <translation>Das Bildmodul konnte nicht geladen werden. Daher können keine ähnlichen Bilder gesucht und keine RAW- und HEIF-Bilder angezeigt werden. Alles andere funktioniert wie gewohnt.</translation>
    </message>
    <message>
        <source>Language not saved</source>
        <translation>Sprache nicht gespeichert</translation>
    </message>
    <message>
        <source>The language could not be saved in %1: %2. The choice holds for this run only.</source>
        <translation>Die Sprache konnte nicht in %1 gespeichert werden: %2. Die Auswahl gilt nur bis zum Beenden des Programms.</translation>
    </message>
    <message>
        <source>Files left out because their names are not valid UTF-8: %1</source>
        <translation>Ausgelassene Dateien, weil ihr Name kein gültiges UTF-8 ist: %1</translation>
    </message>
    <message>
        <source>Folders left out with everything in them, because their names are not valid UTF-8: %1</source>
        <translation>Ausgelassene Ordner samt Inhalt, weil ihr Name kein gültiges UTF-8 ist: %1</translation>
    </message>
    <message>
        <source>The project was opened without %1 of its entries:</source>
        <translation>Das Projekt wurde ohne %1 seiner Einträge geöffnet:</translation>
    </message>
</context>
<context>
    <name>Perferences</name>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Duplicate files</source>
        <translation>Doppelte Dateien</translation>
    </message>
    <message>
        <source>Similar images</source>
        <translation>Ähnliche Bilder</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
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
        <translation>sein Ordner hat sich geändert, während das Projekt geöffnet wurde: %1</translation>
    </message>
    <message>
        <source>its path in the file does not decode (a bad percent code, a NUL byte or text that is not UTF-8): %1</source>
        <translation>sein Pfad in der Datei lässt sich nicht dekodieren (ein ungültiger Prozentcode, ein NUL-Byte oder Text, der kein UTF-8 ist): %1</translation>
    </message>
    <message>
        <source>its path is not a plain absolute path (relative, or with an empty, &quot;.&quot; or &quot;..&quot; part): %1</source>
        <translation>sein Pfad ist kein einfacher absoluter Pfad (relativ oder mit einem leeren Teil, &quot;.&quot; oder &quot;..&quot;): %1</translation>
    </message>
    <message>
        <source>its group repeats the key of an earlier group: %1</source>
        <translation>seine Gruppe wiederholt den Schlüssel einer früheren Gruppe: %1</translation>
    </message>
    <message>
        <source>its group pairs a similar-image entry with a file that is not a picture: %1</source>
        <translation>seine Gruppe stellt einen Eintrag eines ähnlichen Bildes neben eine Datei, die kein Bild ist: %1</translation>
    </message>
</context>
<context>
    <name>PxIgnoreListWidget</name>
    <message>
        <source>Select Folder</source>
        <translation>Ordner auswählen</translation>
    </message>
    <message>
        <source>Select Files</source>
        <translation>Dateien auswählen</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Select folder</source>
        <translation>Ordner auswählen</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
</context>
<context>
    <name>PxPreferencesDialog</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Duplicate files</source>
        <translation>Doppelte Dateien</translation>
    </message>
    <message>
        <source>Similar images</source>
        <translation>Ähnliche Bilder</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>Settings not saved</source>
        <translation>Einstellungen nicht gespeichert</translation>
    </message>
    <message>
        <source>The settings could not be saved to %1: %2. The previous settings are kept.</source>
        <translation>Die Einstellungen konnten nicht in %1 gespeichert werden: %2. Die bisherigen Einstellungen bleiben erhalten.</translation>
    </message>
</context>
<context>
    <name>PxSelectionWidget</name>
    <message>
        <source>No higher priority is left for another folder. Lower the priorities in the list first.</source>
        <translation>Für einen weiteren Ordner ist keine höhere Priorität mehr frei. Senken Sie zuerst die Prioritäten in der Liste.</translation>
    </message>
    <message>
        <source>%1 is not a number.</source>
        <translation>%1 ist keine Zahl.</translation>
    </message>
    <message>
        <source>%1 is added.</source>
        <translation>%1 ist bereits vergeben.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
</context>
<context>
    <name>QAbout</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>More Info</source>
        <translation>Mehr Infos</translation>
    </message>
    <message>
        <source>Version </source>
        <translation>Version </translation>
    </message>
    <message>
        <source>Copyright © %1 %2. All rights reserved.</source>
        <translation>Copyright © %1 %2. Alle Rechte vorbehalten.</translation>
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
        <translation>&lt; Zurück</translation>
    </message>
    <message>
        <source>Similar image</source>
        <translation>Ähnliches Bild</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Document</source>
        <translation>Dokument</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>Music</source>
        <translation>Musik</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Andere</translation>
    </message>
    <message>
        <source>Overview</source>
        <translation>Übersicht</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Duplikate</translation>
    </message>
    <message>
        <source>Similar</source>
        <translation>Ähnliche</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Selected</source>
        <translation>Ausgewählt</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Count</source>
        <translation>Anzahl</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Processing...</source>
        <translation>Wird berechnet...</translation>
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
        <translation>Dateien ausgewählt.</translation>
    </message>
    <message>
        <source>2.8M</source>
        <translation>2.8M</translation>
    </message>
    <message>
        <source>of storage space will be freed up.</source>
        <translation>Speicherplatz wird freigegeben.</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Loading Data</source>
        <translation>Daten werden geladen</translation>
    </message>
    <message>
        <source>Data is still loading, please wait...</source>
        <translation>Die Daten werden noch geladen, bitte warten...</translation>
    </message>
    <message>
        <source>This scan could not complete the image matching process due to &lt;br&gt;memory and disk space limitations. Please delete duplicate files&lt;br&gt;or select fewer folders and try again. Ensure at least 1GB of &lt;br&gt;memory and 1GB of free space on the system drive is available. &lt;br&gt;For further assistance, contact </source>
        <translation>Dieser Scan konnte den Bildvergleich wegen zu wenig &lt;br&gt;Arbeitsspeicher und Speicherplatz nicht abschließen. Löschen Sie doppelte Dateien&lt;br&gt;oder wählen Sie weniger Ordner aus und versuchen Sie es erneut. Sorgen Sie für mindestens 1 GB freien &lt;br&gt;Arbeitsspeicher und 1 GB freien Platz auf dem Systemlaufwerk. &lt;br&gt;Weitere Hilfe erhalten Sie unter </translation>
    </message>
    <message>
        <source>Incomplete scan</source>
        <translation>Unvollständiger Scan</translation>
    </message>
    <message>
        <source>Remove permanently</source>
        <translation>Endgültig löschen</translation>
    </message>
    <message>
        <source>Move to Folder</source>
        <translation>In einen Ordner verschieben</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation>Ordner auswählen</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>No Selected Files!</source>
        <translation>Keine Dateien ausgewählt!</translation>
    </message>
    <message>
        <source>No selected</source>
        <translation>Keine Auswahl</translation>
    </message>
    <message>
        <source>The current group has no selected files.</source>
        <translation>Die aktuelle Gruppe enthält keine ausgewählten Dateien.</translation>
    </message>
    <message>
        <source>Delete Failed</source>
        <translation>Löschen fehlgeschlagen</translation>
    </message>
    <message>
        <source>Some files could not be deleted. Please check the error messages.</source>
        <translation>Einige Dateien konnten nicht gelöscht werden. Bitte prüfen Sie die Fehlermeldungen.</translation>
    </message>
    <message>
        <source>Failed to delete the file: %1</source>
        <translation>Die Datei konnte nicht gelöscht werden: %1</translation>
    </message>
    <message>
        <source>The file was not found.</source>
        <translation>Die Datei wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>The file type is unsupported.</source>
        <translation>Dieser Dateityp wird nicht unterstützt.</translation>
    </message>
    <message>
        <source>Failed to move the file to the recycle bin.</source>
        <translation>Die Datei konnte nicht in den Papierkorb verschoben werden.</translation>
    </message>
    <message>
        <source>Failed to move the file.</source>
        <translation>Die Datei konnte nicht verschoben werden.</translation>
    </message>
    <message>
        <source>Permission denied. Please check the file&apos;s access rights.</source>
        <translation>Zugriff verweigert. Bitte prüfen Sie die Zugriffsrechte der Datei.</translation>
    </message>
    <message>
        <source>The file is currently in use and cannot be deleted.</source>
        <translation>Die Datei wird gerade verwendet und kann nicht gelöscht werden.</translation>
    </message>
    <message>
        <source>An unknown error occurred while deleting the file.</source>
        <translation>Beim Löschen der Datei ist ein unbekannter Fehler aufgetreten.</translation>
    </message>
    <message>
        <source>Select Newest</source>
        <translation>Neueste auswählen</translation>
    </message>
    <message>
        <source>Select Oldest</source>
        <translation>Älteste auswählen</translation>
    </message>
    <message>
        <source>Select by Filename</source>
        <translation>Nach Dateiname auswählen</translation>
    </message>
    <message>
        <source>Select by Priority</source>
        <translation>Nach Priorität auswählen</translation>
    </message>
    <message>
        <source>Select high-resolution</source>
        <translation>Hohe Auflösung auswählen</translation>
    </message>
    <message>
        <source>Select low-resolution</source>
        <translation>Niedrige Auflösung auswählen</translation>
    </message>
    <message>
        <source>Select high-quality</source>
        <translation>Hohe Qualität auswählen</translation>
    </message>
    <message>
        <source>Select low-quality</source>
        <translation>Niedrige Qualität auswählen</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alle auswählen</translation>
    </message>
    <message>
        <source>Deselect</source>
        <translation>Auswahl aufheben</translation>
    </message>
    <message>
        <source>Show Only Duplicate Files</source>
        <translation>Nur doppelte Dateien anzeigen</translation>
    </message>
    <message>
        <source>Show Only Selected Files</source>
        <translation>Nur ausgewählte Dateien anzeigen</translation>
    </message>
    <message>
        <source>Show All Files</source>
        <translation>Alle Dateien anzeigen</translation>
    </message>
    <message>
        <source>Similarity</source>
        <translation>Ähnlichkeit</translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation>In den Papierkorb verschieben</translation>
    </message>
    <message>
        <source>Moving to the folder failed: %1.</source>
        <translation>Verschieben in den Ordner fehlgeschlagen: %1.</translation>
    </message>
    <message>
        <source>Moving to the trash failed: %1.</source>
        <translation>Verschieben in den Papierkorb fehlgeschlagen: %1.</translation>
    </message>
    <message>
        <source>Deletion failed: %1.</source>
        <translation>Löschen fehlgeschlagen: %1.</translation>
    </message>
    <message>
        <source>The system&apos;s reason: %1.</source>
        <translation>Grund laut System: %1.</translation>
    </message>
</context>
<context>
    <name>Selection</name>
    <message>
        <source>Scan method</source>
        <translation>Scanmethode</translation>
    </message>
    <message>
        <source>Randomly read parts of the file for comparison to improve scanning efficiency</source>
        <translation>Zufällige Teile der Datei lesen, um schneller zu scannen</translation>
    </message>
    <message>
        <source>Read the entire file contents to improve accuracy</source>
        <translation>Den gesamten Dateiinhalt lesen, um genauer zu vergleichen</translation>
    </message>
    <message>
        <source>Files with the same name and size</source>
        <translation>Dateien mit gleichem Namen und gleicher Größe</translation>
    </message>
    <message>
        <source>Select duplicates for removal following preset rules below</source>
        <translation>Duplikate nach den folgenden Regeln zum Entfernen auswählen</translation>
    </message>
    <message>
        <source>Select newest duplicates for removal</source>
        <translation>Neueste Duplikate auswählen</translation>
    </message>
    <message>
        <source>Select oldest duplicates for removal</source>
        <translation>Älteste Duplikate auswählen</translation>
    </message>
    <message>
        <source>Select duplicates for removal by filename</source>
        <translation>Duplikate nach Dateiname auswählen</translation>
    </message>
    <message>
        <source>Select duplicates for removal from prioritized location</source>
        <translation>Duplikate am bevorzugten Speicherort auswählen</translation>
    </message>
    <message>
        <source>Priority</source>
        <translation>Priorität</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Pfad</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>The larger the value, the higher priority to delete. Double click to change the value and it&apos;s priority.</source>
        <translation>Je größer der Wert, desto eher wird gelöscht. Doppelklicken Sie, um den Wert und damit die Priorität zu ändern.</translation>
    </message>
    <message>
        <source>Scanning duplicate directories</source>
        <translation>Doppelte Ordner suchen</translation>
    </message>
</context>
<context>
    <name>SplitButton</name>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
</context>
<context>
    <name>TImageListView</name>
    <message>
        <source>Ignore this item</source>
        <translation>Dieses Element ignorieren</translation>
    </message>
    <message>
        <source>Delete this item</source>
        <translation>Dieses Element löschen</translation>
    </message>
    <message>
        <source>Select by Filename</source>
        <translation>Nach Dateiname auswählen</translation>
    </message>
    <message>
        <source>Select by Priority</source>
        <translation>Nach Priorität auswählen</translation>
    </message>
    <message>
        <source>Select Newest</source>
        <translation>Neueste auswählen</translation>
    </message>
    <message>
        <source>Select Oldest</source>
        <translation>Älteste auswählen</translation>
    </message>
    <message>
        <source>Select high-quality</source>
        <translation>Hohe Qualität auswählen</translation>
    </message>
    <message>
        <source>Select low-quality</source>
        <translation>Niedrige Qualität auswählen</translation>
    </message>
    <message>
        <source>Select high-resolution</source>
        <translation>Hohe Auflösung auswählen</translation>
    </message>
    <message>
        <source>Select low-resolution</source>
        <translation>Niedrige Auflösung auswählen</translation>
    </message>
    <message>
        <source>Delete selected</source>
        <translation>Ausgewählte löschen</translation>
    </message>
    <message>
        <source>Ignore this group</source>
        <translation>Diese Gruppe ignorieren</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>Wird geladen</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Wird geladen...</translation>
    </message>
    <message>
        <source>Date Created:</source>
        <translation>Erstellt am:</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Größe:</translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation>Auflösung:</translation>
    </message>
    <message>
        <source>Path:</source>
        <translation>Pfad:</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Im Dateimanager anzeigen</translation>
    </message>
</context>
<context>
    <name>TOpenSaveThread</name>
    <message>
        <source>the results hold text that a project file cannot store</source>
        <translation>die Ergebnisse enthalten Text, den eine Projektdatei nicht speichern kann</translation>
    </message>
    <message>
        <source>an unexpected error stopped the save</source>
        <translation>ein unerwarteter Fehler hat das Speichern abgebrochen</translation>
    </message>
</context>
</TS>
