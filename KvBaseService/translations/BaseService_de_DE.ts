<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en_US">
<context>
    <name>KvUpdateInfoWndCtrWin</name>
    <message>
        <source>is available!</source>
        <translation>ist verfügbar!</translation>
    </message>
    <message>
        <source>A new version of</source>
        <translation>Eine neue Version von</translation>
    </message>
    <message>
        <source>is now available---you have</source>
        <translation>ist jetzt verfügbar. Sie haben Version</translation>
    </message>
    <message>
        <source>. Would you like to download it now?</source>
        <translation>. Möchten Sie sie jetzt herunterladen?</translation>
    </message>
    <message>
        <source>Release notes:</source>
        <translation>Versionshinweise:</translation>
    </message>
    <message>
        <source>Skip This Version</source>
        <translation>Diese Version überspringen</translation>
    </message>
    <message>
        <source>Remind Me Later</source>
        <translation>Später erinnern</translation>
    </message>
    <message>
        <source>Install Update</source>
        <translation>Update installieren</translation>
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
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Software Update</source>
        <translation>Software-Aktualisierung</translation>
    </message>
    <message>
        <source>Checking for updates...</source>
        <translation>Suche nach Aktualisierungen...</translation>
    </message>
    <message>
        <source>You’re up-to-date!</source>
        <translation>Sie sind auf dem neuesten Stand!</translation>
    </message>
    <message>
        <source>is currently the newest version available.</source>
        <translation>ist derzeit die neueste verfügbare Version.</translation>
    </message>
    <message>
        <source>No Internet</source>
        <translation>Kein Internet</translation>
    </message>
    <message>
        <source>Cannot connect to update server.</source>
        <translation>Kann keine Verbindung zum Aktualisierungsserver herstellen.</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Downloading updates...</source>
        <translation>Aktualisierungen werden heruntergeladen...</translation>
    </message>
    <message>
        <source>The new version will be installed to complete the update.</source>
        <translation>Die neue Version wird installiert, um das Update abzuschließen.</translation>
    </message>
    <message>
        <source>Update Not Verified</source>
        <translation>Update nicht verifiziert</translation>
    </message>
    <message>
        <source>The downloaded update failed verification and was deleted. Nothing was installed.</source>
        <translation>Das heruntergeladene Update konnte nicht verifiziert werden und wurde gelöscht. Es wurde nichts installiert.</translation>
    </message>
    <message>
        <source>Updates are not available in this build.</source>
        <translation>Aktualisierungen sind in dieser Version nicht verfügbar.</translation>
    </message>
    <message>
        <source>The update could not be started.</source>
        <translation>Das Update konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>Download Failed</source>
        <translation>Download fehlgeschlagen</translation>
    </message>
    <message>
        <source>There is not enough free disk space for the update.</source>
        <translation>Für das Update ist nicht genügend freier Speicherplatz vorhanden.</translation>
    </message>
    <message>
        <source>The download of the update was cut short.</source>
        <translation>Der Download des Updates wurde vorzeitig abgebrochen.</translation>
    </message>
    <message>
        <source>The download of the update stalled.</source>
        <translation>Der Download des Updates ist ins Stocken geraten.</translation>
    </message>
    <message>
        <source>The update server answered with status %1.</source>
        <translation>Der Aktualisierungsserver antwortete mit Status %1.</translation>
    </message>
    <message>
        <source>The library that checks the update's signature could not be loaded (%1). Nothing was installed.</source>
        <translation>Die Bibliothek, die die Signatur des Updates prüft, konnte nicht geladen werden (%1). Es wurde nichts installiert.</translation>
    </message>
</context>
</TS>
