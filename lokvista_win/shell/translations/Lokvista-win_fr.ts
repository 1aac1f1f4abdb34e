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
    <message>
        <source>Waiting for another removal to finish...</source>
        <translation>En attente de la fin d&apos;une autre suppression...</translation>
    </message>
    <message>
        <source>Waiting for the removal of user id %1 (process %2) to finish...</source>
        <translation>En attente de la fin de la suppression de l&apos;utilisateur %1 (processus %2)...</translation>
    </message>
    <message>
        <source>Waiting for the removal of user id %1 to finish...</source>
        <translation>En attente de la fin de la suppression de l&apos;utilisateur %1...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a program of user id %2 that does not answer as a removal of this program does. Waiting for it to let go...</source>
        <translation>Le verrou de suppression %1 est tenu par un programme de l&apos;utilisateur %2 qui ne répond pas comme une suppression de ce programme. En attente de sa libération...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a socket of user id %2 that does not listen: it is not a removal of this program. Waiting for it to let go...</source>
        <translation>Le verrou de suppression %1 est tenu par un socket de l&apos;utilisateur %2 qui n&apos;écoute pas : ce n&apos;est pas une suppression de ce programme. En attente de sa libération...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a socket that does not listen: it is not a removal of this program. Waiting for it to let go...</source>
        <translation>Le verrou de suppression %1 est tenu par un socket qui n&apos;écoute pas : ce n&apos;est pas une suppression de ce programme. En attente de sa libération...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a socket of user id %2 whose queue is full: it is not a removal of this program. Waiting for it to let go...</source>
        <translation>Le verrou de suppression %1 est tenu par un socket de l&apos;utilisateur %2 dont la file d&apos;attente est pleine : ce n&apos;est pas une suppression de ce programme. En attente de sa libération...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a socket whose queue is full: it is not a removal of this program. Waiting for it to let go...</source>
        <translation>Le verrou de suppression %1 est tenu par un socket dont la file d&apos;attente est pleine : ce n&apos;est pas une suppression de ce programme. En attente de sa libération...</translation>
    </message>
</context>
<context>
    <name>FailureText</name>
    <message>
        <source>The item is not a file.</source>
        <translation>L&apos;élément n&apos;est pas un fichier.</translation>
    </message>
    <message>
        <source>The item is not a directory.</source>
        <translation>L&apos;élément n&apos;est pas un dossier.</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept is gone.</source>
        <translation>Il n&apos;en resterait aucune copie : la copie conservée a disparu.</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept is a link now.</source>
        <translation>Il n&apos;en resterait aucune copie : la copie conservée est désormais un lien.</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept is no longer a folder.</source>
        <translation>Il n&apos;en resterait aucune copie : la copie conservée n&apos;est plus un dossier.</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept is no longer a file.</source>
        <translation>Il n&apos;en resterait aucune copie : la copie conservée n&apos;est plus un fichier.</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept no longer has the size of the one to be removed.</source>
        <translation>Il n&apos;en resterait aucune copie : la copie conservée n&apos;a plus la taille de celle à supprimer.</translation>
    </message>
    <message>
        <source>The removal was cancelled before the file was checked.</source>
        <translation>La suppression a été annulée avant que le fichier soit vérifié.</translation>
    </message>
    <message>
        <source>The copy that is kept is gone.</source>
        <translation>La copie conservée a disparu.</translation>
    </message>
    <message>
        <source>No copy that is kept holds the same bytes.</source>
        <translation>Aucune copie conservée ne contient les mêmes octets.</translation>
    </message>
    <message>
        <source>The file or the copy that is kept cannot be read.</source>
        <translation>Le fichier ou la copie conservée ne peut pas être lu.</translation>
    </message>
    <message>
        <source>The file no longer matches the copy that is kept.</source>
        <translation>Le fichier ne correspond plus à la copie conservée.</translation>
    </message>
    <message>
        <source>A file of the folder no longer matches the folder that is kept.</source>
        <translation>Un fichier du dossier ne correspond plus au dossier conservé.</translation>
    </message>
    <message>
        <source>Another item took its name after it was checked.</source>
        <translation>Un autre élément a pris son nom après sa vérification.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: its entry %1 cannot be read.</source>
        <translation>Le dossier a changé depuis la comparaison : son élément %1 ne peut pas être lu.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds a subfolder, %1.</source>
        <translation>Le dossier a changé depuis la comparaison : il contient un sous-dossier, %1.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds a symbolic link, %1.</source>
        <translation>Le dossier a changé depuis la comparaison : il contient un lien symbolique, %1.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds an entry that is not a file, %1.</source>
        <translation>Le dossier a changé depuis la comparaison : il contient un élément qui n&apos;est pas un fichier, %1.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds a hidden file, %1.</source>
        <translation>Le dossier a changé depuis la comparaison : il contient un fichier caché, %1.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds %1 files of %2 bytes, the group entry %3 files of %4 bytes.</source>
        <translation>Le dossier a changé depuis la comparaison : il contient %1 fichiers de %2 octets, l&apos;entrée du groupe %3 fichiers de %4 octets.</translation>
    </message>
    <message>
        <source>Its path now passes through a link, which could lead outside the scanned folders.</source>
        <translation>Son chemin passe désormais par un lien, qui pourrait mener hors des dossiers analysés.</translation>
    </message>
    <message>
        <source>Its folder was removed, moved or replaced since it was found, so it was left alone.</source>
        <translation>Son dossier a été supprimé, déplacé ou remplacé depuis qu&apos;il a été trouvé ; il a donc été laissé tel quel.</translation>
    </message>
    <message>
        <source>It lies outside the scanned folders.</source>
        <translation>Il se trouve en dehors des dossiers analysés.</translation>
    </message>
    <message>
        <source>Its path is not a plain absolute path (it holds &quot;.&quot; or &quot;..&quot;).</source>
        <translation>Son chemin n&apos;est pas un chemin absolu simple (il contient &quot;.&quot; ou &quot;..&quot;).</translation>
    </message>
    <message>
        <source>The entry is no longer in its group.</source>
        <translation>L&apos;élément ne fait plus partie de son groupe.</translation>
    </message>
    <message>
        <source>The removal method %1 is unknown.</source>
        <translation>La méthode de suppression %1 est inconnue.</translation>
    </message>
    <message>
        <source>No target folder is set.</source>
        <translation>Aucun dossier de destination n&apos;est défini.</translation>
    </message>
    <message>
        <source>The target folder lies inside the folder.</source>
        <translation>Le dossier de destination se trouve à l&apos;intérieur du dossier.</translation>
    </message>
    <message>
        <source>The target folder cannot be created.</source>
        <translation>Le dossier de destination ne peut pas être créé.</translation>
    </message>
    <message>
        <source>No free name is left in the target folder.</source>
        <translation>Aucun nom libre ne reste dans le dossier de destination.</translation>
    </message>
    <message>
        <source>A folder is not moved to another volume: only files are copied there.</source>
        <translation>Un dossier n&apos;est pas déplacé vers un autre volume : seuls les fichiers y sont copiés.</translation>
    </message>
    <message>
        <source>The file changed while it was copied.</source>
        <translation>Le fichier a été modifié pendant sa copie.</translation>
    </message>
    <message>
        <source>The copy came out incomplete.</source>
        <translation>La copie est incomplète.</translation>
    </message>
    <message>
        <source>The file was copied but cannot be removed from its folder.</source>
        <translation>Le fichier a été copié mais ne peut pas être supprimé de son dossier.</translation>
    </message>
    <message>
        <source>The removal failed.</source>
        <translation>La suppression a échoué.</translation>
    </message>
    <message>
        <source>the system gave no reason for the failure</source>
        <translation>le système n&apos;a donné aucune raison à cet échec</translation>
    </message>
    <message>
        <source>there is no space left on the volume</source>
        <translation>il n&apos;y a plus d&apos;espace libre sur le volume</translation>
    </message>
    <message>
        <source>the disk quota is used up</source>
        <translation>le quota de disque est épuisé</translation>
    </message>
    <message>
        <source>the file is larger than the system allows</source>
        <translation>le fichier dépasse la taille autorisée par le système</translation>
    </message>
    <message>
        <source>permission was denied</source>
        <translation>l&apos;accès a été refusé</translation>
    </message>
    <message>
        <source>the volume is read-only</source>
        <translation>le volume est en lecture seule</translation>
    </message>
    <message>
        <source>the disk reported a read or write error</source>
        <translation>le disque a signalé une erreur de lecture ou d&apos;écriture</translation>
    </message>
    <message>
        <source>the file is in use</source>
        <translation>le fichier est en cours d&apos;utilisation</translation>
    </message>
    <message>
        <source>the name is too long</source>
        <translation>le nom est trop long</translation>
    </message>
    <message>
        <source>the trash cannot take files from this volume</source>
        <translation>la corbeille ne peut pas recevoir de fichiers de ce volume</translation>
    </message>
    <message>
        <source>the file is read-only</source>
        <translation>le fichier est en lecture seule</translation>
    </message>
    <message>
        <source>it is a link to a file of another user</source>
        <translation>c&apos;est un lien vers un fichier d&apos;un autre utilisateur</translation>
    </message>
    <message>
        <source>it is a link to something other than a regular file</source>
        <translation>c&apos;est un lien vers autre chose qu&apos;un fichier ordinaire</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>ce n&apos;est pas un fichier ordinaire</translation>
    </message>
    <message>
        <source>the file was not written completely</source>
        <translation>le fichier n&apos;a pas été entièrement écrit</translation>
    </message>
    <message>
        <source>It is the very item that is kept, under another name (a hard link, or another path to it).</source>
        <translation>C&apos;est l&apos;élément conservé lui-même, sous un autre nom (un lien physique, ou un autre chemin qui y mène).</translation>
    </message>
    <message>
        <source>Whether it is still the item that was checked cannot be told, so it was left alone.</source>
        <translation>Impossible de savoir s&apos;il s&apos;agit toujours de l&apos;élément vérifié ; il a donc été laissé tel quel.</translation>
    </message>
    <message>
        <source>No copy of it is sure to be left: the folder of the copy that is kept was removed, moved or replaced since it was found.</source>
        <translation>Il n&apos;est pas sûr qu&apos;il en reste une copie : le dossier de la copie conservée a été supprimé, déplacé ou remplacé depuis qu&apos;il a été trouvé.</translation>
    </message>
    <message>
        <source>No copy of it is sure to be left: the path of the copy that is kept now passes through a link.</source>
        <translation>Il n&apos;est pas sûr qu&apos;il en reste une copie : le chemin de la copie conservée passe désormais par un lien.</translation>
    </message>
    <message>
        <source>No copy of it is sure to be left: the copy that is kept cannot be reached where it was found.</source>
        <translation>Il n&apos;est pas sûr qu&apos;il en reste une copie : la copie conservée n&apos;est plus accessible là où elle a été trouvée.</translation>
    </message>
    <message>
        <source>The volume can move it there only in a way that could replace an item of the target folder, so it was not moved.</source>
        <translation>Le volume ne peut l&apos;y déplacer qu&apos;au risque de remplacer un élément du dossier de destination ; il n&apos;a donc pas été déplacé.</translation>
    </message>
    <message>
        <source>The file&apos;s bytes differ from those of the copy that is kept.</source>
        <translation>Les octets du fichier diffèrent de ceux de la copie conservée.</translation>
    </message>
    <message>
        <source>Nothing was removed: the removal lock %1 cannot be taken.</source>
        <translation>Rien n&apos;a été supprimé : le verrou de suppression %1 ne peut pas être pris.</translation>
    </message>
    <message>
        <source>The copy that is kept belongs to another user (user id %1).</source>
        <translation>La copie conservée appartient à un autre utilisateur (identifiant d&apos;utilisateur %1).</translation>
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
        <translation>Pour éviter de supprimer des fichiers système, il n&apos;est pas possible d&apos;analyser directement tout le disque système. Ajoutez plutôt les dossiers à analyser qui se trouvent sur ce disque.</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation>Sélectionner un dossier</translation>
    </message>
    <message>
        <source>folders added</source>
        <translation>dossiers ajoutés</translation>
    </message>
    <message>
        <source>The maximum file size cannot be less than the minimum file size.</source>
        <translation>La taille maximale ne peut pas être inférieure à la taille minimale.</translation>
    </message>
    <message>
        <source>Please select the folder where the deleted files will be moved to.</source>
        <translation>Veuillez sélectionner le dossier vers lequel les fichiers supprimés seront déplacés.</translation>
    </message>
    <message>
        <source>You cannot change settings of preferences while the scan is in progress.</source>
        <translation>Vous ne pouvez pas modifier les préférences pendant une analyse.</translation>
    </message>
    <message>
        <source>The selected files will be permanently deleted, are you sure to delete?</source>
        <translation>Les fichiers sélectionnés seront supprimés définitivement. Voulez-vous vraiment les supprimer ?</translation>
    </message>
    <message>
        <source>Selected files will be moved into the Trash, and it may be permanently deleted if the files&apos; size is too large. Are you sure you want to delete them?</source>
        <translation>Les fichiers sélectionnés seront placés dans la corbeille ; ceux qui sont trop volumineux peuvent être supprimés définitivement. Voulez-vous vraiment les supprimer ?</translation>
    </message>
    <message>
        <source>%1 of these groups would keep no copy at all.</source>
        <translation>%1 de ces groupes ne conserverait aucune copie.</translation>
    </message>
</context>
<context>
    <name>Genernal</name>
    <message>
        <source>Enable similar images function</source>
        <translation>Activer la recherche d&apos;images similaires</translation>
    </message>
    <message>
        <source>Similarity Comparison Algorithms</source>
        <translation>Algorithmes de comparaison</translation>
    </message>
    <message>
        <source>Smart Selection</source>
        <translation>Sélection intelligente</translation>
    </message>
    <message>
        <source>Histogram Data Comparison (Quality First)</source>
        <translation>Comparaison d&apos;histogrammes (qualité d&apos;abord)</translation>
    </message>
    <message>
        <source>pHash Data Comparison (Speed First)</source>
        <translation>Comparaison pHash (rapidité d&apos;abord)</translation>
    </message>
    <message>
        <source>Histogram similarity</source>
        <translation>Similarité de l&apos;histogramme</translation>
    </message>
    <message>
        <source>The basic algorithm detects similar images quickly but vaguely, the larger the value, the higher the similarty.</source>
        <translation>L&apos;algorithme de base détecte les images similaires rapidement mais de façon approximative. Plus la valeur est élevée, plus la similarité exigée est grande.</translation>
    </message>
    <message>
        <source>Features similarity</source>
        <translation>Similarité des caractéristiques</translation>
    </message>
    <message>
        <source>The advanced algorithm detects similar images through feature points in the image. Using this algorithm, detecting simialr images takes more time, but the result will be more accurate. The larger the value, the higher the similarity.</source>
        <translation>L&apos;algorithme avancé détecte les images similaires à partir des points caractéristiques de l&apos;image. La détection prend plus de temps, mais le résultat est plus précis. Plus la valeur est élevée, plus la similarité exigée est grande.</translation>
    </message>
    <message>
        <source>No comparision between different types of images</source>
        <translation>Ne pas comparer des images de types différents</translation>
    </message>
    <message>
        <source>Compare images with similar size and aspect ratio (within ratio)</source>
        <translation>Comparer les images de taille et de proportions proches (dans le rapport)</translation>
    </message>
    <message>
        <source>Select similar images for removal following preset rules below </source>
        <translation>Sélectionner les images similaires à supprimer selon les règles ci-dessous </translation>
    </message>
    <message>
        <source>Follow the duplicates removal rule</source>
        <translation>Suivre la règle de suppression des doublons</translation>
    </message>
    <message>
        <source>Select high-resolution similar images for removal</source>
        <translation>Sélectionner les images similaires en haute résolution</translation>
    </message>
    <message>
        <source>Select low-resolution similar images for removal</source>
        <translation>Sélectionner les images similaires en basse résolution</translation>
    </message>
    <message>
        <source>Select high-quality similar images for removal</source>
        <translation>Sélectionner les images similaires de haute qualité</translation>
    </message>
    <message>
        <source>Select low-quality similar images for removal</source>
        <translation>Sélectionner les images similaires de basse qualité</translation>
    </message>
</context>
<context>
    <name>IgnoreList</name>
    <message>
        <source>Remove method</source>
        <translation>Méthode de suppression</translation>
    </message>
    <message>
        <source>Remove permanently</source>
        <translation>Supprimer définitivement</translation>
    </message>
    <message>
        <source>Move to Folder</source>
        <translation>Déplacer vers un dossier</translation>
    </message>
    <message>
        <source>Select minimum and maximum file size</source>
        <translation>Taille minimale et maximale des fichiers</translation>
    </message>
    <message>
        <source>Minimum file size </source>
        <translation>Taille minimale </translation>
    </message>
    <message>
        <source>KB</source>
        <translation>Ko</translation>
    </message>
    <message>
        <source>Maximum file size</source>
        <translation>Taille maximale</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>Mo</translation>
    </message>
    <message>
        <source>Ignore folders and files in the list</source>
        <translation>Ignorer les dossiers et fichiers de la liste</translation>
    </message>
    <message>
        <source>Add folder</source>
        <translation>Ajouter un dossier</translation>
    </message>
    <message>
        <source>Add files</source>
        <translation>Ajouter des fichiers</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
    <message>
        <source>Support or Ignore</source>
        <translation>Inclure ou ignorer</translation>
    </message>
    <message>
        <source>Scan only file formats:</source>
        <translation>Analyser uniquement les formats :</translation>
    </message>
    <message>
        <source>Ignore scanning file formats:</source>
        <translation>Ignorer les formats :</translation>
    </message>
    <message>
        <source>Separate extensions with comma, such as txt, avi, dll</source>
        <translation>Séparez les extensions par une virgule, par exemple txt, avi, dll</translation>
    </message>
    <message>
        <source>Ignore system hidden folders and files</source>
        <translation>Ignorer les dossiers et fichiers système cachés</translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation>Déplacer vers la corbeille</translation>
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
        <translation>Les résultats de l&apos;analyse n&apos;ont pas été enregistrés. Voulez-vous les enregistrer dans un fichier ?</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>Enregistrer le fichier</translation>
    </message>
    <message>
        <source>The scan results could not be saved to:
%1</source>
        <translation>Impossible d&apos;enregistrer les résultats de l&apos;analyse dans :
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
    <message>
        <source>Open Project</source>
        <translation>Ouvrir un projet</translation>
    </message>
    <message>
        <source>Save Project</source>
        <translation>Enregistrer le projet</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>User Guide</source>
        <translation>Guide de l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Product FAQ</source>
        <translation>FAQ du produit</translation>
    </message>
    <message>
        <source>Feedback and Support</source>
        <translation>Avis et assistance</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>Rechercher des mises à jour</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Nouveau</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>Ouvrir un fichier</translation>
    </message>
    <message>
        <source>The project file could not be opened:
%1</source>
        <translation>Le fichier de projet n&apos;a pas pu être ouvert :
%1</translation>
    </message>
    <message>
        <source>Abnormal Exit Detected During Last Deletion</source>
        <translation>Fermeture anormale lors de la dernière suppression</translation>
    </message>
    <message>
        <source>Show Log in File Manager</source>
        <translation>Afficher le journal dans le gestionnaire de fichiers</translation>
    </message>
    <message>
        <source>The program exited unexpectedly during the last batch deletion.</source>
        <translation>Le programme s&apos;est arrêté de façon inattendue pendant la dernière suppression groupée.</translation>
    </message>
    <message>
        <source>The picture module could not be loaded, so similar images cannot be found and RAW and HEIF pictures cannot be shown. Everything else works as usual.</source>
        <translation>Le module d’images n’a pas pu être chargé : les images similaires ne peuvent pas être recherchées et les images RAW et HEIF ne peuvent pas être affichées. Tout le reste fonctionne normalement.</translation>
    </message>
    <message>
        <source>Language not saved</source>
        <translation>Langue non enregistrée</translation>
    </message>
    <message>
        <source>The language could not be saved in %1: %2. The choice holds for this run only.</source>
        <translation>Impossible d&apos;enregistrer la langue dans %1 : %2. Ce choix ne vaut que jusqu&apos;à la fermeture du programme.</translation>
    </message>
    <message>
        <source>Files left out because their names are not valid UTF-8: %1</source>
        <translation>Fichiers ignorés parce que leur nom n&apos;est pas en UTF-8 valide : %1</translation>
    </message>
    <message>
        <source>Folders left out with everything in them, because their names are not valid UTF-8: %1</source>
        <translation>Dossiers ignorés avec tout leur contenu, parce que leur nom n&apos;est pas en UTF-8 valide : %1</translation>
    </message>
    <message>
        <source>The project was opened without %1 of its entries:</source>
        <translation>Le projet a été ouvert sans %1 de ses entrées :</translation>
    </message>
</context>
<context>
    <name>Perferences</name>
    <message>
        <source>General</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Duplicate files</source>
        <translation>Fichiers en double</translation>
    </message>
    <message>
        <source>Similar images</source>
        <translation>Images similaires</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Par défaut</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ProjectLeftOut</name>
    <message>
        <source>its folder changed while the project was opened: %1</source>
        <translation>son dossier a changé pendant l&apos;ouverture du projet : %1</translation>
    </message>
    <message>
        <source>its path in the file does not decode (a bad percent code, a NUL byte or text that is not UTF-8): %1</source>
        <translation>son chemin dans le fichier ne se décode pas (un code pour-cent invalide, un octet NUL ou un texte qui n&apos;est pas de l&apos;UTF-8) : %1</translation>
    </message>
    <message>
        <source>its path is not a plain absolute path (relative, or with an empty, &quot;.&quot; or &quot;..&quot; part): %1</source>
        <translation>son chemin n&apos;est pas un chemin absolu simple (relatif, ou avec une partie vide, &quot;.&quot; ou &quot;..&quot;) : %1</translation>
    </message>
    <message>
        <source>its group repeats the key of an earlier group: %1</source>
        <translation>son groupe reprend la clé d&apos;un groupe précédent : %1</translation>
    </message>
    <message>
        <source>its group pairs a similar-image entry with a file that is not a picture: %1</source>
        <translation>son groupe associe une entrée d&apos;image similaire à un fichier qui n&apos;est pas une image : %1</translation>
    </message>
</context>
<context>
    <name>PxIgnoreListWidget</name>
    <message>
        <source>Select Folder</source>
        <translation>Sélectionner un dossier</translation>
    </message>
    <message>
        <source>Select Files</source>
        <translation>Sélectionner des fichiers</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>Select folder</source>
        <translation>Sélectionner un dossier</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
</context>
<context>
    <name>PxPreferencesDialog</name>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Duplicate files</source>
        <translation>Fichiers en double</translation>
    </message>
    <message>
        <source>Similar images</source>
        <translation>Images similaires</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Remarque</translation>
    </message>
    <message>
        <source>Settings not saved</source>
        <translation>Paramètres non enregistrés</translation>
    </message>
    <message>
        <source>The settings could not be saved to %1: %2. The previous settings are kept.</source>
        <translation>Impossible d&apos;enregistrer les paramètres dans %1 : %2. Les paramètres précédents sont conservés.</translation>
    </message>
</context>
<context>
    <name>PxSelectionWidget</name>
    <message>
        <source>No higher priority is left for another folder. Lower the priorities in the list first.</source>
        <translation>Il ne reste aucune priorité plus élevée pour un autre dossier. Abaissez d&apos;abord les priorités de la liste.</translation>
    </message>
    <message>
        <source>%1 is not a number.</source>
        <translation>%1 n&apos;est pas un nombre.</translation>
    </message>
    <message>
        <source>%1 is added.</source>
        <translation>%1 est déjà utilisé.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
</context>
<context>
    <name>QAbout</name>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>More Info</source>
        <translation>En savoir plus</translation>
    </message>
    <message>
        <source>Version </source>
        <translation>Version </translation>
    </message>
    <message>
        <source>Copyright © %1 %2. All rights reserved.</source>
        <translation>Copyright © %1 %2. Tous droits réservés.</translation>
    </message>
</context>
<context>
    <name>ResultForm</name>
    <message>
        <source>Quorix Lokvista</source>
        <translation>Quorix Lokvista</translation>
    </message>
    <message>
        <source>&lt; Back</source>
        <translation>&lt; Retour</translation>
    </message>
    <message>
        <source>Similar image</source>
        <translation>Image similaire</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Tous</translation>
    </message>
    <message>
        <source>Document</source>
        <translation>Document</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>Music</source>
        <translation>Musique</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>Vidéo</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Dossier</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Autre</translation>
    </message>
    <message>
        <source>Overview</source>
        <translation>Aperçu</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Doublons</translation>
    </message>
    <message>
        <source>Similar</source>
        <translation>Similaires</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>Selected</source>
        <translation>Sélection</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Count</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Processing...</source>
        <translation>Traitement...</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>0MB</source>
        <translation>0MB</translation>
    </message>
    <message>
        <source>200</source>
        <translation>200</translation>
    </message>
    <message>
        <source>files selected.</source>
        <translation>fichiers sélectionnés.</translation>
    </message>
    <message>
        <source>2.8M</source>
        <translation>2.8M</translation>
    </message>
    <message>
        <source>of storage space will be freed up.</source>
        <translation>d&apos;espace disque seront libérés.</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Loading Data</source>
        <translation>Chargement des données</translation>
    </message>
    <message>
        <source>Data is still loading, please wait...</source>
        <translation>Les données sont encore en cours de chargement, veuillez patienter...</translation>
    </message>
    <message>
        <source>This scan could not complete the image matching process due to &lt;br&gt;memory and disk space limitations. Please delete duplicate files&lt;br&gt;or select fewer folders and try again. Ensure at least 1GB of &lt;br&gt;memory and 1GB of free space on the system drive is available. &lt;br&gt;For further assistance, contact </source>
        <translation>Cette analyse n&apos;a pas pu terminer la comparaison des images faute de &lt;br&gt;mémoire et d&apos;espace disque. Supprimez des doublons&lt;br&gt;ou sélectionnez moins de dossiers, puis réessayez. Assurez-vous de disposer d&apos;au moins 1 Go de &lt;br&gt;mémoire et de 1 Go d&apos;espace libre sur le disque système. &lt;br&gt;Pour obtenir de l&apos;aide, écrivez à </translation>
    </message>
    <message>
        <source>Incomplete scan</source>
        <translation>Analyse incomplète</translation>
    </message>
    <message>
        <source>Remove permanently</source>
        <translation>Supprimer définitivement</translation>
    </message>
    <message>
        <source>Move to Folder</source>
        <translation>Déplacer vers un dossier</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation>Sélectionner un dossier</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
    <message>
        <source>No Selected Files!</source>
        <translation>Aucun fichier sélectionné !</translation>
    </message>
    <message>
        <source>No selected</source>
        <translation>Aucune sélection</translation>
    </message>
    <message>
        <source>The current group has no selected files.</source>
        <translation>Le groupe actuel ne contient aucun fichier sélectionné.</translation>
    </message>
    <message>
        <source>Delete Failed</source>
        <translation>Échec de la suppression</translation>
    </message>
    <message>
        <source>Some files could not be deleted. Please check the error messages.</source>
        <translation>Certains fichiers n&apos;ont pas pu être supprimés. Consultez les messages d&apos;erreur.</translation>
    </message>
    <message>
        <source>Failed to delete the file: %1</source>
        <translation>Impossible de supprimer le fichier : %1</translation>
    </message>
    <message>
        <source>The file was not found.</source>
        <translation>Le fichier est introuvable.</translation>
    </message>
    <message>
        <source>The file type is unsupported.</source>
        <translation>Ce type de fichier n&apos;est pas pris en charge.</translation>
    </message>
    <message>
        <source>Failed to move the file to the recycle bin.</source>
        <translation>Impossible de placer le fichier dans la corbeille.</translation>
    </message>
    <message>
        <source>Failed to move the file.</source>
        <translation>Impossible de déplacer le fichier.</translation>
    </message>
    <message>
        <source>Permission denied. Please check the file&apos;s access rights.</source>
        <translation>Accès refusé. Vérifiez les droits d&apos;accès du fichier.</translation>
    </message>
    <message>
        <source>The file is currently in use and cannot be deleted.</source>
        <translation>Le fichier est en cours d&apos;utilisation et ne peut pas être supprimé.</translation>
    </message>
    <message>
        <source>An unknown error occurred while deleting the file.</source>
        <translation>Une erreur inconnue s&apos;est produite lors de la suppression du fichier.</translation>
    </message>
    <message>
        <source>Select Newest</source>
        <translation>Sélectionner les plus récents</translation>
    </message>
    <message>
        <source>Select Oldest</source>
        <translation>Sélectionner les plus anciens</translation>
    </message>
    <message>
        <source>Select by Filename</source>
        <translation>Sélectionner selon le nom de fichier</translation>
    </message>
    <message>
        <source>Select by Priority</source>
        <translation>Sélectionner selon la priorité</translation>
    </message>
    <message>
        <source>Select high-resolution</source>
        <translation>Sélectionner la haute résolution</translation>
    </message>
    <message>
        <source>Select low-resolution</source>
        <translation>Sélectionner la basse résolution</translation>
    </message>
    <message>
        <source>Select high-quality</source>
        <translation>Sélectionner la haute qualité</translation>
    </message>
    <message>
        <source>Select low-quality</source>
        <translation>Sélectionner la basse qualité</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Tout sélectionner</translation>
    </message>
    <message>
        <source>Deselect</source>
        <translation>Désélectionner</translation>
    </message>
    <message>
        <source>Show Only Duplicate Files</source>
        <translation>Afficher uniquement les doublons</translation>
    </message>
    <message>
        <source>Show Only Selected Files</source>
        <translation>Afficher uniquement les fichiers sélectionnés</translation>
    </message>
    <message>
        <source>Show All Files</source>
        <translation>Afficher tous les fichiers</translation>
    </message>
    <message>
        <source>Similarity</source>
        <translation>Similarité</translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation>Placer dans la corbeille</translation>
    </message>
    <message>
        <source>Moving to the folder failed: %1.</source>
        <translation>Échec du déplacement vers le dossier : %1.</translation>
    </message>
    <message>
        <source>Moving to the trash failed: %1.</source>
        <translation>Échec du déplacement vers la corbeille : %1.</translation>
    </message>
    <message>
        <source>Deletion failed: %1.</source>
        <translation>Échec de la suppression : %1.</translation>
    </message>
    <message>
        <source>The system&apos;s reason: %1.</source>
        <translation>Raison donnée par le système : %1.</translation>
    </message>
</context>
<context>
    <name>Selection</name>
    <message>
        <source>Scan method</source>
        <translation>Méthode d&apos;analyse</translation>
    </message>
    <message>
        <source>Randomly read parts of the file for comparison to improve scanning efficiency</source>
        <translation>Lire des parties du fichier au hasard pour une analyse plus rapide</translation>
    </message>
    <message>
        <source>Read the entire file contents to improve accuracy</source>
        <translation>Lire le contenu entier des fichiers pour plus de précision</translation>
    </message>
    <message>
        <source>Files with the same name and size</source>
        <translation>Fichiers de même nom et de même taille</translation>
    </message>
    <message>
        <source>Select duplicates for removal following preset rules below</source>
        <translation>Sélectionner les doublons à supprimer selon les règles ci-dessous</translation>
    </message>
    <message>
        <source>Select newest duplicates for removal</source>
        <translation>Sélectionner les doublons les plus récents</translation>
    </message>
    <message>
        <source>Select oldest duplicates for removal</source>
        <translation>Sélectionner les doublons les plus anciens</translation>
    </message>
    <message>
        <source>Select duplicates for removal by filename</source>
        <translation>Sélectionner les doublons par nom de fichier</translation>
    </message>
    <message>
        <source>Select duplicates for removal from prioritized location</source>
        <translation>Sélectionner les doublons selon l&apos;emplacement prioritaire</translation>
    </message>
    <message>
        <source>Priority</source>
        <translation>Priorité</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Chemin</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Ajouter</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>The larger the value, the higher priority to delete. Double click to change the value and it&apos;s priority.</source>
        <translation>Plus la valeur est élevée, plus la suppression est prioritaire. Double-cliquez pour modifier la valeur et sa priorité.</translation>
    </message>
    <message>
        <source>Scanning duplicate directories</source>
        <translation>Rechercher les dossiers en double</translation>
    </message>
</context>
<context>
    <name>SplitButton</name>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
</context>
<context>
    <name>TImageListView</name>
    <message>
        <source>Ignore this item</source>
        <translation>Ignorer cet élément</translation>
    </message>
    <message>
        <source>Delete this item</source>
        <translation>Supprimer cet élément</translation>
    </message>
    <message>
        <source>Select by Filename</source>
        <translation>Sélectionner par nom de fichier</translation>
    </message>
    <message>
        <source>Select by Priority</source>
        <translation>Sélectionner par priorité</translation>
    </message>
    <message>
        <source>Select Newest</source>
        <translation>Sélectionner les plus récents</translation>
    </message>
    <message>
        <source>Select Oldest</source>
        <translation>Sélectionner les plus anciens</translation>
    </message>
    <message>
        <source>Select high-quality</source>
        <translation>Sélectionner la haute qualité</translation>
    </message>
    <message>
        <source>Select low-quality</source>
        <translation>Sélectionner la basse qualité</translation>
    </message>
    <message>
        <source>Select high-resolution</source>
        <translation>Sélectionner la haute résolution</translation>
    </message>
    <message>
        <source>Select low-resolution</source>
        <translation>Sélectionner la basse résolution</translation>
    </message>
    <message>
        <source>Delete selected</source>
        <translation>Supprimer la sélection</translation>
    </message>
    <message>
        <source>Ignore this group</source>
        <translation>Ignorer ce groupe</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>Chargement</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Chargement...</translation>
    </message>
    <message>
        <source>Date Created:</source>
        <translation>Date de création :</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Taille :</translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation>Résolution :</translation>
    </message>
    <message>
        <source>Path:</source>
        <translation>Chemin :</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Afficher dans le gestionnaire de fichiers</translation>
    </message>
</context>
<context>
    <name>TOpenSaveThread</name>
    <message>
        <source>the results hold text that a project file cannot store</source>
        <translation>les résultats contiennent du texte qu&apos;un fichier de projet ne peut pas enregistrer</translation>
    </message>
    <message>
        <source>an unexpected error stopped the save</source>
        <translation>une erreur inattendue a interrompu l&apos;enregistrement</translation>
    </message>
</context>
</TS>
