<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en_US">
<context>
    <name>KvUpdateInfoWndCtrWin</name>
    <message>
        <source>is available!</source>
        <translation>est disponible !</translation>
    </message>
    <message>
        <source>A new version of</source>
        <translation>Une nouvelle version de</translation>
    </message>
    <message>
        <source>is now available---you have</source>
        <translation>est maintenant disponible. Vous avez la version</translation>
    </message>
    <message>
        <source>. Would you like to download it now?</source>
        <translation>. Voulez-vous la télécharger maintenant ?</translation>
    </message>
    <message>
        <source>Release notes:</source>
        <translation>Notes de version :</translation>
    </message>
    <message>
        <source>Skip This Version</source>
        <translation>Ignorer cette version</translation>
    </message>
    <message>
        <source>Remind Me Later</source>
        <translation>Me le rappeler plus tard</translation>
    </message>
    <message>
        <source>Install Update</source>
        <translation>Installer la mise à jour</translation>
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
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Software Update</source>
        <translation>Mise à jour du logiciel</translation>
    </message>
    <message>
        <source>Checking for updates...</source>
        <translation>Recherche de mises à jour...</translation>
    </message>
    <message>
        <source>You’re up-to-date!</source>
        <translation>Vous êtes à jour !</translation>
    </message>
    <message>
        <source>is currently the newest version available.</source>
        <translation>est actuellement la plus récente version disponible.</translation>
    </message>
    <message>
        <source>No Internet</source>
        <translation>Pas d&apos;Internet</translation>
    </message>
    <message>
        <source>Cannot connect to update server.</source>
        <translation>Impossible de se connecter au serveur de mise à jour.</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Réessayer</translation>
    </message>
    <message>
        <source>Downloading updates...</source>
        <translation>Téléchargement des mises à jour...</translation>
    </message>
    <message>
        <source>The new version will be installed to complete the update.</source>
        <translation>La nouvelle version sera installée pour finaliser la mise à jour.</translation>
    </message>
    <message>
        <source>Update Not Verified</source>
        <translation>Mise à jour non vérifiée</translation>
    </message>
    <message>
        <source>The downloaded update failed verification and was deleted. Nothing was installed.</source>
        <translation>La mise à jour téléchargée n&apos;a pas pu être vérifiée et a été supprimée. Rien n&apos;a été installé.</translation>
    </message>
    <message>
        <source>Updates are not available in this build.</source>
        <translation>Les mises à jour ne sont pas disponibles dans cette version.</translation>
    </message>
    <message>
        <source>The update could not be started.</source>
        <translation>La mise à jour n&apos;a pas pu être lancée.</translation>
    </message>
    <message>
        <source>Download Failed</source>
        <translation>Échec du téléchargement</translation>
    </message>
    <message>
        <source>There is not enough free disk space for the update.</source>
        <translation>Il n'y a pas assez d'espace disque libre pour la mise à jour.</translation>
    </message>
    <message>
        <source>The download of the update was cut short.</source>
        <translation>Le téléchargement de la mise à jour a été interrompu.</translation>
    </message>
    <message>
        <source>The download of the update stalled.</source>
        <translation>Le téléchargement de la mise à jour est bloqué.</translation>
    </message>
    <message>
        <source>The update server answered with status %1.</source>
        <translation>Le serveur de mise à jour a répondu avec le statut %1.</translation>
    </message>
    <message>
        <source>The library that checks the update's signature could not be loaded (%1). Nothing was installed.</source>
        <translation>La bibliothèque qui vérifie la signature de la mise à jour n'a pas pu être chargée (%1). Rien n'a été installé.</translation>
    </message>
</context>
</TS>
