<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT" sourcelanguage="en_US">
<context>
    <name>CustomProgressDialog</name>
    <message>
        <source>Deleting, please wait...</source>
        <translation>Eliminazione in corso, attendere...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Canceling, please wait</source>
        <translation>Annullamento in corso, attendere</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Scanning and removing duplicate files</source>
        <translation>Scansione e rimozione dei file duplicati</translation>
    </message>
</context>
<context>
    <name>SplitButton</name>
    <message>
        <source>Delete</source>
        <translation>Elimina</translation>
    </message>
</context>
</TS>
