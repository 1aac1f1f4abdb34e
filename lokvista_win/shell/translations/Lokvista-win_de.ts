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
    <name>MainWindow</name>
    <message>
        <source>Scanning and removing duplicate files</source>
        <translation>Doppelte Dateien werden gesucht und entfernt</translation>
    </message>
</context>
<context>
    <name>SplitButton</name>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
</context>
</TS>
