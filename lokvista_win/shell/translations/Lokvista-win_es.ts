<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en_US">
<context>
    <name>CustomProgressDialog</name>
    <message>
        <source>Deleting, please wait...</source>
        <translation>Eliminando, espere por favor...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Canceling, please wait</source>
        <translation>Cancelando, espere por favor</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Scanning and removing duplicate files</source>
        <translation>Analizando y eliminando archivos duplicados</translation>
    </message>
</context>
<context>
    <name>SplitButton</name>
    <message>
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
</context>
</TS>
