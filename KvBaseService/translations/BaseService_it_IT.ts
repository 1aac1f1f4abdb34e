<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT" sourcelanguage="en_US">
<context>
    <name>KvUpdateInfoWndCtrWin</name>
    <message>
        <source>is available!</source>
        <translation>è disponibile!</translation>
    </message>
    <message>
        <source>A new version of</source>
        <translation>Una nuova versione di</translation>
    </message>
    <message>
        <source>is now available---you have</source>
        <translation>è ora disponibile. Hai la versione</translation>
    </message>
    <message>
        <source>. Would you like to download it now?</source>
        <translation>. Vuoi scaricarla adesso?</translation>
    </message>
    <message>
        <source>Release notes:</source>
        <translation>Note di rilascio:</translation>
    </message>
    <message>
        <source>Skip This Version</source>
        <translation>Salta questa versione</translation>
    </message>
    <message>
        <source>Remind Me Later</source>
        <translation>Ricordamelo più tardi</translation>
    </message>
    <message>
        <source>Install Update</source>
        <translation>Installa aggiornamento</translation>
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
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Software Update</source>
        <translation>Aggiornamento Software</translation>
    </message>
    <message>
        <source>Checking for updates...</source>
        <translation>Verifica aggiornamenti...</translation>
    </message>
    <message>
        <source>You’re up-to-date!</source>
        <translation>Sei aggiornato!</translation>
    </message>
    <message>
        <source>is currently the newest version available.</source>
        <translation>è al momento la versione più recente disponibile.</translation>
    </message>
    <message>
        <source>No Internet</source>
        <translation>Niente Internet</translation>
    </message>
    <message>
        <source>Cannot connect to update server.</source>
        <translation>Impossibile connettersi al server di aggiornamento.</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Riprova</translation>
    </message>
    <message>
        <source>Downloading updates...</source>
        <translation>Scaricamento degli aggiornamenti…</translation>
    </message>
    <message>
        <source>The new version will be installed to complete the update.</source>
        <translation>La nuova versione verrà installata per completare l&apos;aggiornamento.</translation>
    </message>
    <message>
        <source>Update Not Verified</source>
        <translation>Aggiornamento non verificato</translation>
    </message>
    <message>
        <source>The downloaded update failed verification and was deleted. Nothing was installed.</source>
        <translation>L&apos;aggiornamento scaricato non ha superato la verifica ed è stato eliminato. Non è stato installato nulla.</translation>
    </message>
    <message>
        <source>Updates are not available in this build.</source>
        <translation>Gli aggiornamenti non sono disponibili in questa versione.</translation>
    </message>
    <message>
        <source>The update could not be started.</source>
        <translation>Impossibile avviare l&apos;aggiornamento.</translation>
    </message>
    <message>
        <source>Download Failed</source>
        <translation>Download non riuscito</translation>
    </message>
    <message>
        <source>There is not enough free disk space for the update.</source>
        <translation>Lo spazio libero su disco non è sufficiente per l'aggiornamento.</translation>
    </message>
    <message>
        <source>The download of the update was cut short.</source>
        <translation>Il download dell'aggiornamento è stato interrotto.</translation>
    </message>
    <message>
        <source>The download of the update stalled.</source>
        <translation>Il download dell'aggiornamento si è bloccato.</translation>
    </message>
    <message>
        <source>The update server answered with status %1.</source>
        <translation>Il server di aggiornamento ha risposto con lo stato %1.</translation>
    </message>
    <message>
        <source>The library that checks the update's signature could not be loaded (%1). Nothing was installed.</source>
        <translation>Impossibile caricare la libreria che verifica la firma dell'aggiornamento (%1). Non è stato installato nulla.</translation>
    </message>
</context>
</TS>
