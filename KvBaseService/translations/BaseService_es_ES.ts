<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en_US">
<context>
    <name>KvUpdateInfoWndCtrWin</name>
    <message>
        <source>is available!</source>
        <translation>ya está disponible.</translation>
    </message>
    <message>
        <source>A new version of</source>
        <translation>Una nueva versión de</translation>
    </message>
    <message>
        <source>is now available---you have</source>
        <translation>ya está disponible. Tiene la versión</translation>
    </message>
    <message>
        <source>. Would you like to download it now?</source>
        <translation>. ¿Desea descargarla ahora?</translation>
    </message>
    <message>
        <source>Release notes:</source>
        <translation>Notas de la versión:</translation>
    </message>
    <message>
        <source>Skip This Version</source>
        <translation>Omitir esta versión</translation>
    </message>
    <message>
        <source>Remind Me Later</source>
        <translation>Recordármelo más tarde</translation>
    </message>
    <message>
        <source>Install Update</source>
        <translation>Instalar actualización</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Software Update</source>
        <translation>Actualización del Software</translation>
    </message>
    <message>
        <source>Checking for updates...</source>
        <translation>Comprobando las actualizaciones...</translation>
    </message>
    <message>
        <source>You’re up-to-date!</source>
        <translation>¡Está al día!</translation>
    </message>
    <message>
        <source>is currently the newest version available.</source>
        <translation>es la última versión disponible.</translation>
    </message>
    <message>
        <source>No Internet</source>
        <translation>No hay Internet</translation>
    </message>
    <message>
        <source>Cannot connect to update server.</source>
        <translation>No se puede conectar con el servidor de actualizaciones.</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Reintentar</translation>
    </message>
    <message>
        <source>Downloading updates...</source>
        <translation>Descargando las actualizaciones...</translation>
    </message>
    <message>
        <source>The new version will be installed to complete the update.</source>
        <translation>La nueva versión se instalará para completar la actualización.</translation>
    </message>
    <message>
        <source>Update Not Verified</source>
        <translation>Actualización no verificada</translation>
    </message>
    <message>
        <source>The downloaded update failed verification and was deleted. Nothing was installed.</source>
        <translation>La actualización descargada no superó la verificación y se ha eliminado. No se ha instalado nada.</translation>
    </message>
    <message>
        <source>Updates are not available in this build.</source>
        <translation>Las actualizaciones no están disponibles en esta versión.</translation>
    </message>
    <message>
        <source>The update could not be started.</source>
        <translation>No se pudo iniciar la actualización.</translation>
    </message>
    <message>
        <source>Download Failed</source>
        <translation>Error en la descarga</translation>
    </message>
    <message>
        <source>There is not enough free disk space for the update.</source>
        <translation>No hay suficiente espacio libre en el disco para la actualización.</translation>
    </message>
    <message>
        <source>The download of the update was cut short.</source>
        <translation>La descarga de la actualización se interrumpió.</translation>
    </message>
    <message>
        <source>The download of the update stalled.</source>
        <translation>La descarga de la actualización se detuvo.</translation>
    </message>
    <message>
        <source>The update server answered with status %1.</source>
        <translation>El servidor de actualizaciones respondió con el estado %1.</translation>
    </message>
    <message>
        <source>The library that checks the update's signature could not be loaded (%1). Nothing was installed.</source>
        <translation>No se pudo cargar la biblioteca que comprueba la firma de la actualización (%1). No se instaló nada.</translation>
    </message>
</context>
</TS>
