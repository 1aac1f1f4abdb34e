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
    <name>GLanguage</name>
    <message>
        <source>info</source>
        <translation>Información</translation>
    </message>
    <message>
        <source>The folder has been added.</source>
        <translation>Esta carpeta ya se ha añadido.</translation>
    </message>
    <message>
        <source>To avoid deleting system files, it is not allowed to directly import the whole system disk for scanning, please import the target folders under the system disk instead.</source>
        <translation>Para evitar que se eliminen archivos del sistema, no se permite analizar todo el disco del sistema. Añada en su lugar las carpetas que desea analizar dentro de ese disco.</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation>Seleccionar carpeta</translation>
    </message>
    <message>
        <source>folders added</source>
        <translation>carpetas añadidas</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Scanning and removing duplicate files</source>
        <translation>Analizando y eliminando archivos duplicados</translation>
    </message>
    <message>
        <source>Quorix Lokvista</source>
        <translation>Quorix Lokvista</translation>
    </message>
    <message>
        <source>0 folders added</source>
        <translation>0 carpetas añadidas</translation>
    </message>
    <message>
        <source>Files Scanned</source>
        <translation>Archivos analizados</translation>
    </message>
    <message>
        <source>Duplicates Found</source>
        <translation>Duplicados encontrados</translation>
    </message>
    <message>
        <source>Found</source>
        <translation>Encontrado</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>Analizar</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Nota</translation>
    </message>
    <message>
        <source>The current scan results have not been saved. Do you want to save the file?</source>
        <translation>Los resultados del análisis actual no se han guardado. ¿Desea guardarlos en un archivo?</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>Guardar archivo</translation>
    </message>
    <message>
        <source>The scan results could not be saved to:
%1</source>
        <translation>No se pudieron guardar los resultados del análisis en:
%1</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Detener</translation>
    </message>
    <message>
        <source>New Scan</source>
        <translation>Reiniciar</translation>
    </message>
    <message>
        <source>Show results</source>
        <translation>Resultados</translation>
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
