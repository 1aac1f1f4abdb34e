<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en_US">
<context>
    <name>MainWindow</name>
    <message>
        <source>Scanning and removing duplicate files</source>
        <translation>Verificando e removendo arquivos duplicados</translation>
    </message>
</context>
</TS>
