<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT" sourcelanguage="en_US">
<context>
    <name>CustomProgressDialog</name>
    <message>
        <source>Deleting, please wait...</source>
        <translation>Eliminazione in corso, attendere...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Canceling, please wait</source>
        <translation>Annullamento in corso, attendere</translation>
    </message>
    <message>
        <source>Waiting for another removal to finish...</source>
        <translation>In attesa che un&apos;altra rimozione finisca...</translation>
    </message>
    <message>
        <source>Waiting for the removal of user id %1 (process %2) to finish...</source>
        <translation>In attesa che finisca la rimozione dell&apos;utente con ID %1 (processo %2)...</translation>
    </message>
    <message>
        <source>Waiting for the removal of user id %1 to finish...</source>
        <translation>In attesa che finisca la rimozione dell&apos;utente con ID %1...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a program of user id %2 that does not answer as a removal of this program does. Waiting for it to let go...</source>
        <translation>Il blocco di rimozione %1 è tenuto da un programma dell&apos;utente con ID %2 che non risponde come una rimozione di questo programma. In attesa che lo rilasci...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a socket of user id %2 that does not listen: it is not a removal of this program. Waiting for it to let go...</source>
        <translation>Il blocco di rimozione %1 è tenuto da un socket dell&apos;utente con ID %2 che non è in ascolto: non è una rimozione di questo programma. In attesa che lo rilasci...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a socket that does not listen: it is not a removal of this program. Waiting for it to let go...</source>
        <translation>Il blocco di rimozione %1 è tenuto da un socket che non è in ascolto: non è una rimozione di questo programma. In attesa che lo rilasci...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a socket of user id %2 whose queue is full: it is not a removal of this program. Waiting for it to let go...</source>
        <translation>Il blocco di rimozione %1 è tenuto da un socket dell&apos;utente con ID %2 la cui coda è piena: non è una rimozione di questo programma. In attesa che lo rilasci...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a socket whose queue is full: it is not a removal of this program. Waiting for it to let go...</source>
        <translation>Il blocco di rimozione %1 è tenuto da un socket la cui coda è piena: non è una rimozione di questo programma. In attesa che lo rilasci...</translation>
    </message>
</context>
<context>
    <name>FailureText</name>
    <message>
        <source>The item is not a file.</source>
        <translation>L&apos;elemento non è un file.</translation>
    </message>
    <message>
        <source>The item is not a directory.</source>
        <translation>L&apos;elemento non è una cartella.</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept is gone.</source>
        <translation>Non ne resterebbe alcuna copia: la copia conservata non esiste più.</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept is a link now.</source>
        <translation>Non ne resterebbe alcuna copia: la copia conservata ora è un collegamento.</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept is no longer a folder.</source>
        <translation>Non ne resterebbe alcuna copia: la copia conservata non è più una cartella.</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept is no longer a file.</source>
        <translation>Non ne resterebbe alcuna copia: la copia conservata non è più un file.</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept no longer has the size of the one to be removed.</source>
        <translation>Non ne resterebbe alcuna copia: la copia conservata non ha più la dimensione di quella da rimuovere.</translation>
    </message>
    <message>
        <source>The removal was cancelled before the file was checked.</source>
        <translation>La rimozione è stata annullata prima che il file venisse controllato.</translation>
    </message>
    <message>
        <source>The copy that is kept is gone.</source>
        <translation>La copia conservata non esiste più.</translation>
    </message>
    <message>
        <source>No copy that is kept holds the same bytes.</source>
        <translation>Nessuna copia conservata contiene gli stessi byte.</translation>
    </message>
    <message>
        <source>The file or the copy that is kept cannot be read.</source>
        <translation>Il file o la copia conservata non può essere letto.</translation>
    </message>
    <message>
        <source>The file no longer matches the copy that is kept.</source>
        <translation>Il file non corrisponde più alla copia conservata.</translation>
    </message>
    <message>
        <source>A file of the folder no longer matches the folder that is kept.</source>
        <translation>Un file della cartella non corrisponde più alla cartella conservata.</translation>
    </message>
    <message>
        <source>Another item took its name after it was checked.</source>
        <translation>Un altro elemento ha preso il suo nome dopo il controllo.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: its entry %1 cannot be read.</source>
        <translation>La cartella è cambiata dal confronto: la voce %1 non può essere letta.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds a subfolder, %1.</source>
        <translation>La cartella è cambiata dal confronto: contiene una sottocartella, %1.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds a symbolic link, %1.</source>
        <translation>La cartella è cambiata dal confronto: contiene un collegamento simbolico, %1.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds an entry that is not a file, %1.</source>
        <translation>La cartella è cambiata dal confronto: contiene una voce che non è un file, %1.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds a hidden file, %1.</source>
        <translation>La cartella è cambiata dal confronto: contiene un file nascosto, %1.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds %1 files of %2 bytes, the group entry %3 files of %4 bytes.</source>
        <translation>La cartella è cambiata dal confronto: contiene %1 file per %2 byte, la voce del gruppo %3 file per %4 byte.</translation>
    </message>
    <message>
        <source>Its path now passes through a link, which could lead outside the scanned folders.</source>
        <translation>Il suo percorso ora passa per un collegamento, che potrebbe portare fuori dalle cartelle analizzate.</translation>
    </message>
    <message>
        <source>Its folder was removed, moved or replaced since it was found, so it was left alone.</source>
        <translation>La sua cartella è stata rimossa, spostata o sostituita dopo che è stato trovato, quindi è stato lasciato com&apos;era.</translation>
    </message>
    <message>
        <source>It lies outside the scanned folders.</source>
        <translation>Si trova al di fuori delle cartelle analizzate.</translation>
    </message>
    <message>
        <source>Its path is not a plain absolute path (it holds &quot;.&quot; or &quot;..&quot;).</source>
        <translation>Il suo percorso non è un semplice percorso assoluto (contiene &quot;.&quot; o &quot;..&quot;).</translation>
    </message>
    <message>
        <source>The entry is no longer in its group.</source>
        <translation>La voce non è più nel suo gruppo.</translation>
    </message>
    <message>
        <source>The removal method %1 is unknown.</source>
        <translation>Il metodo di rimozione %1 è sconosciuto.</translation>
    </message>
    <message>
        <source>No target folder is set.</source>
        <translation>Non è impostata alcuna cartella di destinazione.</translation>
    </message>
    <message>
        <source>The target folder lies inside the folder.</source>
        <translation>La cartella di destinazione si trova all&apos;interno della cartella.</translation>
    </message>
    <message>
        <source>The target folder cannot be created.</source>
        <translation>La cartella di destinazione non può essere creata.</translation>
    </message>
    <message>
        <source>No free name is left in the target folder.</source>
        <translation>Nella cartella di destinazione non resta alcun nome libero.</translation>
    </message>
    <message>
        <source>A folder is not moved to another volume: only files are copied there.</source>
        <translation>Una cartella non viene spostata su un altro volume: lì vengono copiati solo i file.</translation>
    </message>
    <message>
        <source>The file changed while it was copied.</source>
        <translation>Il file è stato modificato durante la copia.</translation>
    </message>
    <message>
        <source>The copy came out incomplete.</source>
        <translation>La copia è risultata incompleta.</translation>
    </message>
    <message>
        <source>The file was copied but cannot be removed from its folder.</source>
        <translation>Il file è stato copiato ma non può essere rimosso dalla sua cartella.</translation>
    </message>
    <message>
        <source>The removal failed.</source>
        <translation>La rimozione non è riuscita.</translation>
    </message>
    <message>
        <source>the system gave no reason for the failure</source>
        <translation>il sistema non ha indicato il motivo dell&apos;errore</translation>
    </message>
    <message>
        <source>there is no space left on the volume</source>
        <translation>non c&apos;è più spazio libero sul volume</translation>
    </message>
    <message>
        <source>the disk quota is used up</source>
        <translation>la quota del disco è esaurita</translation>
    </message>
    <message>
        <source>the file is larger than the system allows</source>
        <translation>il file supera la dimensione consentita dal sistema</translation>
    </message>
    <message>
        <source>permission was denied</source>
        <translation>l&apos;accesso è stato negato</translation>
    </message>
    <message>
        <source>the volume is read-only</source>
        <translation>il volume è di sola lettura</translation>
    </message>
    <message>
        <source>the disk reported a read or write error</source>
        <translation>il disco ha segnalato un errore di lettura o scrittura</translation>
    </message>
    <message>
        <source>the file is in use</source>
        <translation>il file è in uso</translation>
    </message>
    <message>
        <source>the name is too long</source>
        <translation>il nome è troppo lungo</translation>
    </message>
    <message>
        <source>the trash cannot take files from this volume</source>
        <translation>il cestino non può accogliere file da questo volume</translation>
    </message>
    <message>
        <source>the file is read-only</source>
        <translation>il file è di sola lettura</translation>
    </message>
    <message>
        <source>it is a link to a file of another user</source>
        <translation>è un collegamento a un file di un altro utente</translation>
    </message>
    <message>
        <source>it is a link to something other than a regular file</source>
        <translation>è un collegamento a qualcosa che non è un file normale</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>non è un file normale</translation>
    </message>
    <message>
        <source>the file was not written completely</source>
        <translation>il file non è stato scritto completamente</translation>
    </message>
    <message>
        <source>It is the very item that is kept, under another name (a hard link, or another path to it).</source>
        <translation>È proprio l&apos;elemento conservato, con un altro nome (un collegamento fisico, o un altro percorso che vi conduce).</translation>
    </message>
    <message>
        <source>Whether it is still the item that was checked cannot be told, so it was left alone.</source>
        <translation>Non si può stabilire se sia ancora l&apos;elemento controllato, quindi è stato lasciato com&apos;era.</translation>
    </message>
    <message>
        <source>No copy of it is sure to be left: the folder of the copy that is kept was removed, moved or replaced since it was found.</source>
        <translation>Non è certo che ne resti una copia: la cartella della copia conservata è stata rimossa, spostata o sostituita dopo che è stata trovata.</translation>
    </message>
    <message>
        <source>No copy of it is sure to be left: the path of the copy that is kept now passes through a link.</source>
        <translation>Non è certo che ne resti una copia: il percorso della copia conservata ora passa per un collegamento.</translation>
    </message>
    <message>
        <source>No copy of it is sure to be left: the copy that is kept cannot be reached where it was found.</source>
        <translation>Non è certo che ne resti una copia: la copia conservata non è raggiungibile dove è stata trovata.</translation>
    </message>
    <message>
        <source>The volume can move it there only in a way that could replace an item of the target folder, so it was not moved.</source>
        <translation>Il volume può spostarlo lì solo in un modo che potrebbe sostituire un elemento della cartella di destinazione, quindi non è stato spostato.</translation>
    </message>
    <message>
        <source>The file&apos;s bytes differ from those of the copy that is kept.</source>
        <translation>I byte del file sono diversi da quelli della copia conservata.</translation>
    </message>
    <message>
        <source>Nothing was removed: the removal lock %1 cannot be taken.</source>
        <translation>Non è stato rimosso nulla: impossibile acquisire il blocco di rimozione %1.</translation>
    </message>
    <message>
        <source>The copy that is kept belongs to another user (user id %1).</source>
        <translation>La copia conservata appartiene a un altro utente (ID utente %1).</translation>
    </message>
</context>
<context>
    <name>GLanguage</name>
    <message>
        <source>info</source>
        <translation>Informazioni</translation>
    </message>
    <message>
        <source>The folder has been added.</source>
        <translation>La cartella è già stata aggiunta.</translation>
    </message>
    <message>
        <source>To avoid deleting system files, it is not allowed to directly import the whole system disk for scanning, please import the target folders under the system disk instead.</source>
        <translation>Per evitare di eliminare file di sistema, non è possibile analizzare l&apos;intero disco di sistema. Aggiungi invece le cartelle da analizzare presenti su quel disco.</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation>Seleziona cartella</translation>
    </message>
    <message>
        <source>folders added</source>
        <translation>cartelle aggiunte</translation>
    </message>
    <message>
        <source>The maximum file size cannot be less than the minimum file size.</source>
        <translation>La dimensione massima non può essere inferiore alla dimensione minima.</translation>
    </message>
    <message>
        <source>Please select the folder where the deleted files will be moved to.</source>
        <translation>Seleziona la cartella in cui spostare i file eliminati.</translation>
    </message>
    <message>
        <source>You cannot change settings of preferences while the scan is in progress.</source>
        <translation>Non puoi modificare le preferenze mentre è in corso una scansione.</translation>
    </message>
    <message>
        <source>The selected files will be permanently deleted, are you sure to delete?</source>
        <translation>I file selezionati verranno eliminati definitivamente. Vuoi davvero eliminarli?</translation>
    </message>
    <message>
        <source>Selected files will be moved into the Trash, and it may be permanently deleted if the files&apos; size is too large. Are you sure you want to delete them?</source>
        <translation>I file selezionati verranno spostati nel cestino; quelli troppo grandi potrebbero essere eliminati definitivamente. Vuoi davvero eliminarli?</translation>
    </message>
    <message>
        <source>%1 of these groups would keep no copy at all.</source>
        <translation>%1 di questi gruppi non conserverebbe alcuna copia.</translation>
    </message>
</context>
<context>
    <name>Genernal</name>
    <message>
        <source>Enable similar images function</source>
        <translation>Attiva la ricerca di immagini simili</translation>
    </message>
    <message>
        <source>Similarity Comparison Algorithms</source>
        <translation>Algoritmi di confronto</translation>
    </message>
    <message>
        <source>Smart Selection</source>
        <translation>Selezione intelligente</translation>
    </message>
    <message>
        <source>Histogram Data Comparison (Quality First)</source>
        <translation>Confronto degli istogrammi (prima la qualità)</translation>
    </message>
    <message>
        <source>pHash Data Comparison (Speed First)</source>
        <translation>Confronto pHash (prima la velocità)</translation>
    </message>
    <message>
        <source>Histogram similarity</source>
        <translation>Somiglianza dell&apos;istogramma</translation>
    </message>
    <message>
        <source>The basic algorithm detects similar images quickly but vaguely, the larger the value, the higher the similarty.</source>
        <translation>L&apos;algoritmo di base trova le immagini simili in modo rapido ma approssimativo. Più alto è il valore, maggiore è la somiglianza richiesta.</translation>
    </message>
    <message>
        <source>Features similarity</source>
        <translation>Somiglianza delle caratteristiche</translation>
    </message>
    <message>
        <source>The advanced algorithm detects similar images through feature points in the image. Using this algorithm, detecting simialr images takes more time, but the result will be more accurate. The larger the value, the higher the similarity.</source>
        <translation>L&apos;algoritmo avanzato trova le immagini simili tramite i punti caratteristici dell&apos;immagine. La ricerca richiede più tempo, ma il risultato è più preciso. Più alto è il valore, maggiore è la somiglianza richiesta.</translation>
    </message>
    <message>
        <source>No comparision between different types of images</source>
        <translation>Non confrontare immagini di tipo diverso</translation>
    </message>
    <message>
        <source>Compare images with similar size and aspect ratio (within ratio)</source>
        <translation>Confronta immagini di dimensioni e proporzioni simili (entro il rapporto)</translation>
    </message>
    <message>
        <source>Select similar images for removal following preset rules below </source>
        <translation>Seleziona le immagini simili da rimuovere secondo le regole seguenti </translation>
    </message>
    <message>
        <source>Follow the duplicates removal rule</source>
        <translation>Segui la regola di rimozione dei duplicati</translation>
    </message>
    <message>
        <source>Select high-resolution similar images for removal</source>
        <translation>Seleziona le immagini simili ad alta risoluzione</translation>
    </message>
    <message>
        <source>Select low-resolution similar images for removal</source>
        <translation>Seleziona le immagini simili a bassa risoluzione</translation>
    </message>
    <message>
        <source>Select high-quality similar images for removal</source>
        <translation>Seleziona le immagini simili di alta qualità</translation>
    </message>
    <message>
        <source>Select low-quality similar images for removal</source>
        <translation>Seleziona le immagini simili di bassa qualità</translation>
    </message>
</context>
<context>
    <name>IgnoreList</name>
    <message>
        <source>Remove method</source>
        <translation>Metodo di rimozione</translation>
    </message>
    <message>
        <source>Remove permanently</source>
        <translation>Elimina definitivamente</translation>
    </message>
    <message>
        <source>Move to Folder</source>
        <translation>Sposta in una cartella</translation>
    </message>
    <message>
        <source>Select minimum and maximum file size</source>
        <translation>Dimensione minima e massima dei file</translation>
    </message>
    <message>
        <source>Minimum file size </source>
        <translation>Dimensione minima </translation>
    </message>
    <message>
        <source>KB</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>Maximum file size</source>
        <translation>Dimensione massima</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>Ignore folders and files in the list</source>
        <translation>Ignora le cartelle e i file dell&apos;elenco</translation>
    </message>
    <message>
        <source>Add folder</source>
        <translation>Aggiungi cartella</translation>
    </message>
    <message>
        <source>Add files</source>
        <translation>Aggiungi file</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Rimuovi</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Svuota</translation>
    </message>
    <message>
        <source>Support or Ignore</source>
        <translation>Includi o ignora</translation>
    </message>
    <message>
        <source>Scan only file formats:</source>
        <translation>Analizza solo i formati:</translation>
    </message>
    <message>
        <source>Ignore scanning file formats:</source>
        <translation>Ignora i formati:</translation>
    </message>
    <message>
        <source>Separate extensions with comma, such as txt, avi, dll</source>
        <translation>Separa le estensioni con una virgola, ad esempio txt, avi, dll</translation>
    </message>
    <message>
        <source>Ignore system hidden folders and files</source>
        <translation>Ignora le cartelle e i file di sistema nascosti</translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation>Sposta nel Cestino</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Scanning and removing duplicate files</source>
        <translation>Scansione e rimozione dei file duplicati</translation>
    </message>
    <message>
        <source>Quorix Lokvista</source>
        <translation>Quorix Lokvista</translation>
    </message>
    <message>
        <source>0 folders added</source>
        <translation>0 cartelle aggiunte</translation>
    </message>
    <message>
        <source>Files Scanned</source>
        <translation>File analizzati</translation>
    </message>
    <message>
        <source>Duplicates Found</source>
        <translation>Duplicati trovati</translation>
    </message>
    <message>
        <source>Found</source>
        <translation>Trovati</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>Analizza</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Nota</translation>
    </message>
    <message>
        <source>The current scan results have not been saved. Do you want to save the file?</source>
        <translation>I risultati della scansione corrente non sono stati salvati. Vuoi salvarli in un file?</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>Salva file</translation>
    </message>
    <message>
        <source>The scan results could not be saved to:
%1</source>
        <translation>Impossibile salvare i risultati della scansione in:
%1</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Interrompi</translation>
    </message>
    <message>
        <source>New Scan</source>
        <translation>Ricomincia</translation>
    </message>
    <message>
        <source>Show results</source>
        <translation>Risultati</translation>
    </message>
    <message>
        <source>Open Project</source>
        <translation>Apri progetto</translation>
    </message>
    <message>
        <source>Save Project</source>
        <translation>Salva progetto</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Lingua</translation>
    </message>
    <message>
        <source>User Guide</source>
        <translation>Guida utente</translation>
    </message>
    <message>
        <source>Product FAQ</source>
        <translation>FAQ del prodotto</translation>
    </message>
    <message>
        <source>Feedback and Support</source>
        <translation>Feedback e assistenza</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>Controlla aggiornamenti</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Informazioni</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Nuovo</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>Apri file</translation>
    </message>
    <message>
        <source>The project file could not be opened:
%1</source>
        <translation>Impossibile aprire il file di progetto:
%1</translation>
    </message>
    <message>
        <source>Abnormal Exit Detected During Last Deletion</source>
        <translation>Chiusura anomala durante l&apos;ultima eliminazione</translation>
    </message>
    <message>
        <source>Show Log in File Manager</source>
        <translation>Mostra registro nel gestore file</translation>
    </message>
    <message>
        <source>The program exited unexpectedly during the last batch deletion.</source>
        <translation>Il programma si è chiuso in modo imprevisto durante l&apos;ultima eliminazione in blocco.</translation>
    </message>
    <message>
        <source>The picture module could not be loaded, so similar images cannot be found and RAW and HEIF pictures cannot be shown. Everything else works as usual.</source>
        <translation>Impossibile caricare il modulo delle immagini: non è possibile cercare immagini simili né mostrare immagini RAW e HEIF. Tutto il resto funziona normalmente.</translation>
    </message>
    <message>
        <source>Language not saved</source>
        <translation>Lingua non salvata</translation>
    </message>
    <message>
        <source>The language could not be saved in %1: %2. The choice holds for this run only.</source>
        <translation>Impossibile salvare la lingua in %1: %2. La scelta vale solo fino alla chiusura del programma.</translation>
    </message>
    <message>
        <source>Files left out because their names are not valid UTF-8: %1</source>
        <translation>File esclusi perché il loro nome non è UTF-8 valido: %1</translation>
    </message>
    <message>
        <source>Folders left out with everything in them, because their names are not valid UTF-8: %1</source>
        <translation>Cartelle escluse con tutto il loro contenuto, perché il loro nome non è UTF-8 valido: %1</translation>
    </message>
    <message>
        <source>The project was opened without %1 of its entries:</source>
        <translation>Il progetto è stato aperto senza %1 dei suoi elementi:</translation>
    </message>
</context>
<context>
    <name>Perferences</name>
    <message>
        <source>General</source>
        <translation>Generale</translation>
    </message>
    <message>
        <source>Duplicate files</source>
        <translation>File duplicati</translation>
    </message>
    <message>
        <source>Similar images</source>
        <translation>Immagini simili</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Predefiniti</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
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
        <translation>la sua cartella è cambiata mentre il progetto veniva aperto: %1</translation>
    </message>
    <message>
        <source>its path in the file does not decode (a bad percent code, a NUL byte or text that is not UTF-8): %1</source>
        <translation>il suo percorso nel file non si decodifica (un codice percentuale errato, un byte NUL o un testo che non è UTF-8): %1</translation>
    </message>
    <message>
        <source>its path is not a plain absolute path (relative, or with an empty, &quot;.&quot; or &quot;..&quot; part): %1</source>
        <translation>il suo percorso non è un percorso assoluto semplice (relativo, o con una parte vuota, &quot;.&quot; o &quot;..&quot;): %1</translation>
    </message>
    <message>
        <source>its group repeats the key of an earlier group: %1</source>
        <translation>il suo gruppo ripete la chiave di un gruppo precedente: %1</translation>
    </message>
    <message>
        <source>its group pairs a similar-image entry with a file that is not a picture: %1</source>
        <translation>il suo gruppo affianca un elemento di immagine simile a un file che non è un&apos;immagine: %1</translation>
    </message>
</context>
<context>
    <name>PxIgnoreListWidget</name>
    <message>
        <source>Select Folder</source>
        <translation>Seleziona cartella</translation>
    </message>
    <message>
        <source>Select Files</source>
        <translation>Seleziona file</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Tutti i file (*)</translation>
    </message>
    <message>
        <source>Select folder</source>
        <translation>Seleziona cartella</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Errore</translation>
    </message>
</context>
<context>
    <name>PxPreferencesDialog</name>
    <message>
        <source>Settings</source>
        <translation>Impostazioni</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Generale</translation>
    </message>
    <message>
        <source>Duplicate files</source>
        <translation>File duplicati</translation>
    </message>
    <message>
        <source>Similar images</source>
        <translation>Immagini simili</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Nota</translation>
    </message>
    <message>
        <source>Settings not saved</source>
        <translation>Impostazioni non salvate</translation>
    </message>
    <message>
        <source>The settings could not be saved to %1: %2. The previous settings are kept.</source>
        <translation>Impossibile salvare le impostazioni in %1: %2. Le impostazioni precedenti vengono mantenute.</translation>
    </message>
</context>
<context>
    <name>PxSelectionWidget</name>
    <message>
        <source>No higher priority is left for another folder. Lower the priorities in the list first.</source>
        <translation>Non resta una priorità più alta per un&apos;altra cartella. Abbassa prima le priorità dell&apos;elenco.</translation>
    </message>
    <message>
        <source>%1 is not a number.</source>
        <translation>%1 non è un numero.</translation>
    </message>
    <message>
        <source>%1 is added.</source>
        <translation>%1 è già in uso.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Errore</translation>
    </message>
</context>
<context>
    <name>QAbout</name>
    <message>
        <source>About</source>
        <translation>Informazioni</translation>
    </message>
    <message>
        <source>More Info</source>
        <translation>Altre informazioni</translation>
    </message>
    <message>
        <source>Version </source>
        <translation>Versione </translation>
    </message>
    <message>
        <source>Copyright © %1 %2. All rights reserved.</source>
        <translation>Copyright © %1 %2. Tutti i diritti riservati.</translation>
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
        <translation>&lt; Indietro</translation>
    </message>
    <message>
        <source>Similar image</source>
        <translation>Immagine simile</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Tutti</translation>
    </message>
    <message>
        <source>Document</source>
        <translation>Docs</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Immagine</translation>
    </message>
    <message>
        <source>Music</source>
        <translation>Musica</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Cartella</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Altro</translation>
    </message>
    <message>
        <source>Overview</source>
        <translation>Riepilogo</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Duplicati</translation>
    </message>
    <message>
        <source>Similar</source>
        <translation>Simili</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Cerca</translation>
    </message>
    <message>
        <source>Selected</source>
        <translation>Selezionati</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nome</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Dimensione</translation>
    </message>
    <message>
        <source>Count</source>
        <translation>Numero</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Tipo</translation>
    </message>
    <message>
        <source>Processing...</source>
        <translation>Elaborazione...</translation>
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
        <translation>file selezionati.</translation>
    </message>
    <message>
        <source>2.8M</source>
        <translation>2.8M</translation>
    </message>
    <message>
        <source>of storage space will be freed up.</source>
        <translation>di spazio su disco verranno liberati.</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausa</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Elimina</translation>
    </message>
    <message>
        <source>Loading Data</source>
        <translation>Caricamento dei dati</translation>
    </message>
    <message>
        <source>Data is still loading, please wait...</source>
        <translation>Caricamento dei dati ancora in corso, attendere...</translation>
    </message>
    <message>
        <source>This scan could not complete the image matching process due to &lt;br&gt;memory and disk space limitations. Please delete duplicate files&lt;br&gt;or select fewer folders and try again. Ensure at least 1GB of &lt;br&gt;memory and 1GB of free space on the system drive is available. &lt;br&gt;For further assistance, contact </source>
        <translation>Questa scansione non ha potuto completare il confronto delle immagini per &lt;br&gt;mancanza di memoria e di spazio su disco. Elimina i file duplicati&lt;br&gt;o seleziona meno cartelle e riprova. Assicurati che siano disponibili almeno 1 GB di &lt;br&gt;memoria e 1 GB di spazio libero sull&apos;unità di sistema. &lt;br&gt;Per ulteriore assistenza, scrivi a </translation>
    </message>
    <message>
        <source>Incomplete scan</source>
        <translation>Scansione incompleta</translation>
    </message>
    <message>
        <source>Remove permanently</source>
        <translation>Elimina definitivamente</translation>
    </message>
    <message>
        <source>Move to Folder</source>
        <translation>Sposta in una cartella</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation>Seleziona cartella</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Avviso</translation>
    </message>
    <message>
        <source>No Selected Files!</source>
        <translation>Nessun file selezionato!</translation>
    </message>
    <message>
        <source>No selected</source>
        <translation>Nessuna selezione</translation>
    </message>
    <message>
        <source>The current group has no selected files.</source>
        <translation>Il gruppo corrente non ha file selezionati.</translation>
    </message>
    <message>
        <source>Delete Failed</source>
        <translation>Eliminazione non riuscita</translation>
    </message>
    <message>
        <source>Some files could not be deleted. Please check the error messages.</source>
        <translation>Alcuni file non sono stati eliminati. Controlla i messaggi di errore.</translation>
    </message>
    <message>
        <source>Failed to delete the file: %1</source>
        <translation>Impossibile eliminare il file: %1</translation>
    </message>
    <message>
        <source>The file was not found.</source>
        <translation>Il file non è stato trovato.</translation>
    </message>
    <message>
        <source>The file type is unsupported.</source>
        <translation>Questo tipo di file non è supportato.</translation>
    </message>
    <message>
        <source>Failed to move the file to the recycle bin.</source>
        <translation>Impossibile spostare il file nel cestino.</translation>
    </message>
    <message>
        <source>Failed to move the file.</source>
        <translation>Impossibile spostare il file.</translation>
    </message>
    <message>
        <source>Permission denied. Please check the file&apos;s access rights.</source>
        <translation>Accesso negato. Controlla i permessi di accesso del file.</translation>
    </message>
    <message>
        <source>The file is currently in use and cannot be deleted.</source>
        <translation>Il file è in uso e non può essere eliminato.</translation>
    </message>
    <message>
        <source>An unknown error occurred while deleting the file.</source>
        <translation>Si è verificato un errore sconosciuto durante l&apos;eliminazione del file.</translation>
    </message>
    <message>
        <source>Select Newest</source>
        <translation>Seleziona i più recenti</translation>
    </message>
    <message>
        <source>Select Oldest</source>
        <translation>Seleziona i più vecchi</translation>
    </message>
    <message>
        <source>Select by Filename</source>
        <translation>Seleziona per nome file</translation>
    </message>
    <message>
        <source>Select by Priority</source>
        <translation>Seleziona per priorità</translation>
    </message>
    <message>
        <source>Select high-resolution</source>
        <translation>Seleziona alta risoluzione</translation>
    </message>
    <message>
        <source>Select low-resolution</source>
        <translation>Seleziona bassa risoluzione</translation>
    </message>
    <message>
        <source>Select high-quality</source>
        <translation>Seleziona alta qualità</translation>
    </message>
    <message>
        <source>Select low-quality</source>
        <translation>Seleziona bassa qualità</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Seleziona tutto</translation>
    </message>
    <message>
        <source>Deselect</source>
        <translation>Deseleziona</translation>
    </message>
    <message>
        <source>Show Only Duplicate Files</source>
        <translation>Mostra solo i file duplicati</translation>
    </message>
    <message>
        <source>Show Only Selected Files</source>
        <translation>Mostra solo i file selezionati</translation>
    </message>
    <message>
        <source>Show All Files</source>
        <translation>Mostra tutti i file</translation>
    </message>
    <message>
        <source>Similarity</source>
        <translation>Somiglianza</translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation>Sposta nel cestino</translation>
    </message>
    <message>
        <source>Moving to the folder failed: %1.</source>
        <translation>Spostamento nella cartella non riuscito: %1.</translation>
    </message>
    <message>
        <source>Moving to the trash failed: %1.</source>
        <translation>Spostamento nel cestino non riuscito: %1.</translation>
    </message>
    <message>
        <source>Deletion failed: %1.</source>
        <translation>Eliminazione non riuscita: %1.</translation>
    </message>
    <message>
        <source>The system&apos;s reason: %1.</source>
        <translation>Motivo indicato dal sistema: %1.</translation>
    </message>
</context>
<context>
    <name>Selection</name>
    <message>
        <source>Scan method</source>
        <translation>Metodo di scansione</translation>
    </message>
    <message>
        <source>Randomly read parts of the file for comparison to improve scanning efficiency</source>
        <translation>Leggi parti casuali del file per una scansione più rapida</translation>
    </message>
    <message>
        <source>Read the entire file contents to improve accuracy</source>
        <translation>Leggi l&apos;intero contenuto dei file per una maggiore precisione</translation>
    </message>
    <message>
        <source>Files with the same name and size</source>
        <translation>File con lo stesso nome e la stessa dimensione</translation>
    </message>
    <message>
        <source>Select duplicates for removal following preset rules below</source>
        <translation>Seleziona i duplicati da rimuovere secondo le regole seguenti</translation>
    </message>
    <message>
        <source>Select newest duplicates for removal</source>
        <translation>Seleziona i duplicati più recenti</translation>
    </message>
    <message>
        <source>Select oldest duplicates for removal</source>
        <translation>Seleziona i duplicati più vecchi</translation>
    </message>
    <message>
        <source>Select duplicates for removal by filename</source>
        <translation>Seleziona i duplicati in base al nome del file</translation>
    </message>
    <message>
        <source>Select duplicates for removal from prioritized location</source>
        <translation>Seleziona i duplicati dal percorso prioritario</translation>
    </message>
    <message>
        <source>Priority</source>
        <translation>Priorità</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Percorso</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Aggiungi</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Rimuovi</translation>
    </message>
    <message>
        <source>The larger the value, the higher priority to delete. Double click to change the value and it&apos;s priority.</source>
        <translation>Più alto è il valore, maggiore è la priorità di eliminazione. Fai doppio clic per cambiare il valore e la sua priorità.</translation>
    </message>
    <message>
        <source>Scanning duplicate directories</source>
        <translation>Cerca cartelle duplicate</translation>
    </message>
</context>
<context>
    <name>SplitButton</name>
    <message>
        <source>Delete</source>
        <translation>Elimina</translation>
    </message>
</context>
<context>
    <name>TImageListView</name>
    <message>
        <source>Ignore this item</source>
        <translation>Ignora questo elemento</translation>
    </message>
    <message>
        <source>Delete this item</source>
        <translation>Elimina questo elemento</translation>
    </message>
    <message>
        <source>Select by Filename</source>
        <translation>Seleziona per nome file</translation>
    </message>
    <message>
        <source>Select by Priority</source>
        <translation>Seleziona per priorità</translation>
    </message>
    <message>
        <source>Select Newest</source>
        <translation>Seleziona i più recenti</translation>
    </message>
    <message>
        <source>Select Oldest</source>
        <translation>Seleziona i più vecchi</translation>
    </message>
    <message>
        <source>Select high-quality</source>
        <translation>Seleziona alta qualità</translation>
    </message>
    <message>
        <source>Select low-quality</source>
        <translation>Seleziona bassa qualità</translation>
    </message>
    <message>
        <source>Select high-resolution</source>
        <translation>Seleziona alta risoluzione</translation>
    </message>
    <message>
        <source>Select low-resolution</source>
        <translation>Seleziona bassa risoluzione</translation>
    </message>
    <message>
        <source>Delete selected</source>
        <translation>Elimina selezionati</translation>
    </message>
    <message>
        <source>Ignore this group</source>
        <translation>Ignora questo gruppo</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>Caricamento</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Caricamento...</translation>
    </message>
    <message>
        <source>Date Created:</source>
        <translation>Data di creazione:</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Dimensione:</translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation>Risoluzione:</translation>
    </message>
    <message>
        <source>Path:</source>
        <translation>Percorso:</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Mostra nel gestore file</translation>
    </message>
</context>
<context>
    <name>TOpenSaveThread</name>
    <message>
        <source>the results hold text that a project file cannot store</source>
        <translation>i risultati contengono testo che un file di progetto non può memorizzare</translation>
    </message>
    <message>
        <source>an unexpected error stopped the save</source>
        <translation>un errore imprevisto ha interrotto il salvataggio</translation>
    </message>
</context>
</TS>
