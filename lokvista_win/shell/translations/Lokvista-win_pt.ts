<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en_US">
<context>
    <name>CustomProgressDialog</name>
    <message>
        <source>Deleting, please wait...</source>
        <translation>Excluindo, aguarde...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Canceling, please wait</source>
        <translation>Cancelando, aguarde</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Scanning and removing duplicate files</source>
        <translation>Verificando e removendo arquivos duplicados</translation>
    </message>
</context>
<context>
    <name>SplitButton</name>
    <message>
        <source>Delete</source>
        <translation>Excluir</translation>
    </message>
</context>
</TS>
