<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en_US">
<context>
    <name>MainWindow</name>
    <message>
        <source>Scanning and removing duplicate files</source>
        <translation>Recherche et suppression des fichiers en double</translation>
    </message>
</context>
</TS>
