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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please select the folder where the deleted files will be moved to.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You cannot change settings of preferences while the scan is in progress.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Genernal</name>
    <message>
        <source>Enable similar images function</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Similarity Comparison Algorithms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Smart Selection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Histogram Data Comparison (Quality First)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pHash Data Comparison (Speed First)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Histogram similarity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The basic algorithm detects similar images quickly but vaguely, the larger the value, the higher the similarty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Features similarity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The advanced algorithm detects similar images through feature points in the image. Using this algorithm, detecting simialr images takes more time, but the result will be more accurate. The larger the value, the higher the similarity.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No comparision between different types of images</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compare images with similar size and aspect ratio (within ratio)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select similar images for removal following preset rules below </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Follow the duplicates removal rule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select high-resolution similar images for removal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select low-resolution similar images for removal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select high-quality similar images for removal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select low-quality similar images for removal</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IgnoreList</name>
    <message>
        <source>Remove method</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move to Recycle Bin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove permanently</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move to Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select minimum and maximum file size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minimum file size </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>KB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maximum file size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ignore folders and files in the list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Support or Ignore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan only file formats:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ignore scanning file formats:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Separate extensions with comma, such as txt, avi, dll</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ignore system hidden folders and files</source>
        <translation type="unfinished"></translation>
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
</context>
<context>
    <name>Perferences</name>
    <message>
        <source>General</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Duplicate files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Similar images</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished">Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PxIgnoreListWidget</name>
    <message>
        <source>Select Folder</source>
        <translation type="unfinished">Ordner auswählen</translation>
    </message>
    <message>
        <source>Select Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PxPreferencesDialog</name>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>General</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Duplicate files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Similar images</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Note</source>
        <translation type="unfinished">Hinweis</translation>
    </message>
</context>
<context>
    <name>PxSelectionWidget</name>
    <message>
        <source>No higher priority is left for another folder. Lower the priorities in the list first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a number.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is added.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QAbout</name>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copyright © %1 %2. All rights reserved.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Selection</name>
    <message>
        <source>Scan method</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Randomly read parts of the file for comparison to improve scanning efficiency</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read the entire file contents to improve accuracy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files with the same name and size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select duplicates for removal following preset rules below</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select newest duplicates for removal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select oldest duplicates for removal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select duplicates for removal by filename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select duplicates for removal from prioritized location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Priority</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The larger the value, the higher priority to delete. Double click to change the value and it&apos;s priority.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scanning duplicate directories</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in Explorer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete this item</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select by Filename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select by Priority</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Newest</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Oldest</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select high-quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select low-quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select high-resolution</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select low-resolution</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ignore this group</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date Created:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Path:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
