<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en_US">
<context>
    <name>CustomProgressDialog</name>
    <message>
        <source>Deleting, please wait...</source>
        <translation>Suppression en cours, veuillez patienter...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Canceling, please wait</source>
        <translation>Annulation en cours, veuillez patienter</translation>
    </message>
</context>
<context>
    <name>GLanguage</name>
    <message>
        <source>info</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>The folder has been added.</source>
        <translation>Ce dossier a déjà été ajouté.</translation>
    </message>
    <message>
        <source>To avoid deleting system files, it is not allowed to directly import the whole system disk for scanning, please import the target folders under the system disk instead.</source>
        <translation>Pour éviter de supprimer des fichiers système, il n'est pas possible d'analyser directement tout le disque système. Ajoutez plutôt les dossiers à analyser qui se trouvent sur ce disque.</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation>Sélectionner un dossier</translation>
    </message>
    <message>
        <source>folders added</source>
        <translation>dossiers ajoutés</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Scanning and removing duplicate files</source>
        <translation>Recherche et suppression des fichiers en double</translation>
    </message>
    <message>
        <source>Quorix Lokvista</source>
        <translation>Quorix Lokvista</translation>
    </message>
    <message>
        <source>0 folders added</source>
        <translation>0 dossier ajouté</translation>
    </message>
    <message>
        <source>Files Scanned</source>
        <translation>Fichiers analysés</translation>
    </message>
    <message>
        <source>Duplicates Found</source>
        <translation>Doublons trouvés</translation>
    </message>
    <message>
        <source>Found</source>
        <translation>Taille trouvée</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>Analyser</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Remarque</translation>
    </message>
    <message>
        <source>The current scan results have not been saved. Do you want to save the file?</source>
        <translation>Les résultats de l'analyse n'ont pas été enregistrés. Voulez-vous les enregistrer dans un fichier ?</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>Enregistrer le fichier</translation>
    </message>
    <message>
        <source>The scan results could not be saved to:
%1</source>
        <translation>Impossible d'enregistrer les résultats de l'analyse dans :
%1</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>New Scan</source>
        <translation>Nouveau</translation>
    </message>
    <message>
        <source>Show results</source>
        <translation>Résultats</translation>
    </message>
</context>
<context>
    <name>SplitButton</name>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
</context>
</TS>
