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
    <message>
        <source>Waiting for another removal to finish...</source>
        <translation>Esperando a que termine otra eliminación...</translation>
    </message>
    <message>
        <source>Waiting for the removal of user id %1 (process %2) to finish...</source>
        <translation>Esperando a que termine la eliminación del usuario con ID %1 (proceso %2)...</translation>
    </message>
    <message>
        <source>Waiting for the removal of user id %1 to finish...</source>
        <translation>Esperando a que termine la eliminación del usuario con ID %1...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a program of user id %2 that does not answer as a removal of this program does. Waiting for it to let go...</source>
        <translation>El bloqueo de eliminación %1 lo tiene un programa del usuario con ID %2 que no responde como una eliminación de este programa. Esperando a que lo libere...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a socket of user id %2 that does not listen: it is not a removal of this program. Waiting for it to let go...</source>
        <translation>El bloqueo de eliminación %1 lo tiene un socket del usuario con ID %2 que no escucha: no es una eliminación de este programa. Esperando a que lo libere...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a socket that does not listen: it is not a removal of this program. Waiting for it to let go...</source>
        <translation>El bloqueo de eliminación %1 lo tiene un socket que no escucha: no es una eliminación de este programa. Esperando a que lo libere...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a socket of user id %2 whose queue is full: it is not a removal of this program. Waiting for it to let go...</source>
        <translation>El bloqueo de eliminación %1 lo tiene un socket del usuario con ID %2 cuya cola está llena: no es una eliminación de este programa. Esperando a que lo libere...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a socket whose queue is full: it is not a removal of this program. Waiting for it to let go...</source>
        <translation>El bloqueo de eliminación %1 lo tiene un socket cuya cola está llena: no es una eliminación de este programa. Esperando a que lo libere...</translation>
    </message>
</context>
<context>
    <name>FailureText</name>
    <message>
        <source>The item is not a file.</source>
        <translation>El elemento no es un archivo.</translation>
    </message>
    <message>
        <source>The item is not a directory.</source>
        <translation>El elemento no es una carpeta.</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept is gone.</source>
        <translation>No quedaría ninguna copia: la copia que se conserva ya no existe.</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept is a link now.</source>
        <translation>No quedaría ninguna copia: la copia que se conserva ahora es un enlace.</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept is no longer a folder.</source>
        <translation>No quedaría ninguna copia: la copia que se conserva ya no es una carpeta.</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept is no longer a file.</source>
        <translation>No quedaría ninguna copia: la copia que se conserva ya no es un archivo.</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept no longer has the size of the one to be removed.</source>
        <translation>No quedaría ninguna copia: la copia que se conserva ya no tiene el tamaño de la que se va a eliminar.</translation>
    </message>
    <message>
        <source>The removal was cancelled before the file was checked.</source>
        <translation>La eliminación se canceló antes de comprobar el archivo.</translation>
    </message>
    <message>
        <source>The copy that is kept is gone.</source>
        <translation>La copia que se conserva ya no existe.</translation>
    </message>
    <message>
        <source>No copy that is kept holds the same bytes.</source>
        <translation>Ninguna copia que se conserva contiene los mismos bytes.</translation>
    </message>
    <message>
        <source>The file or the copy that is kept cannot be read.</source>
        <translation>No se puede leer el archivo o la copia que se conserva.</translation>
    </message>
    <message>
        <source>The file no longer matches the copy that is kept.</source>
        <translation>El archivo ya no coincide con la copia que se conserva.</translation>
    </message>
    <message>
        <source>A file of the folder no longer matches the folder that is kept.</source>
        <translation>Un archivo de la carpeta ya no coincide con la carpeta que se conserva.</translation>
    </message>
    <message>
        <source>Another item took its name after it was checked.</source>
        <translation>Otro elemento tomó su nombre después de la comprobación.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: its entry %1 cannot be read.</source>
        <translation>La carpeta cambió desde la comparación: no se puede leer su entrada %1.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds a subfolder, %1.</source>
        <translation>La carpeta cambió desde la comparación: contiene una subcarpeta, %1.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds a symbolic link, %1.</source>
        <translation>La carpeta cambió desde la comparación: contiene un enlace simbólico, %1.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds an entry that is not a file, %1.</source>
        <translation>La carpeta cambió desde la comparación: contiene una entrada que no es un archivo, %1.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds a hidden file, %1.</source>
        <translation>La carpeta cambió desde la comparación: contiene un archivo oculto, %1.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds %1 files of %2 bytes, the group entry %3 files of %4 bytes.</source>
        <translation>La carpeta cambió desde la comparación: contiene %1 archivos de %2 bytes; la entrada del grupo, %3 archivos de %4 bytes.</translation>
    </message>
    <message>
        <source>Its path now passes through a link, which could lead outside the scanned folders.</source>
        <translation>Su ruta pasa ahora por un enlace, que podría llevar fuera de las carpetas analizadas.</translation>
    </message>
    <message>
        <source>Its folder was removed, moved or replaced since it was found, so it was left alone.</source>
        <translation>Su carpeta se eliminó, movió o sustituyó desde que se encontró, así que se dejó como estaba.</translation>
    </message>
    <message>
        <source>It lies outside the scanned folders.</source>
        <translation>Está fuera de las carpetas analizadas.</translation>
    </message>
    <message>
        <source>Its path is not a plain absolute path (it holds &quot;.&quot; or &quot;..&quot;).</source>
        <translation>Su ruta no es una ruta absoluta simple (contiene &quot;.&quot; o &quot;..&quot;).</translation>
    </message>
    <message>
        <source>The entry is no longer in its group.</source>
        <translation>La entrada ya no está en su grupo.</translation>
    </message>
    <message>
        <source>The removal method %1 is unknown.</source>
        <translation>El método de eliminación %1 es desconocido.</translation>
    </message>
    <message>
        <source>No target folder is set.</source>
        <translation>No se ha establecido ninguna carpeta de destino.</translation>
    </message>
    <message>
        <source>The target folder lies inside the folder.</source>
        <translation>La carpeta de destino está dentro de la carpeta.</translation>
    </message>
    <message>
        <source>The target folder cannot be created.</source>
        <translation>No se puede crear la carpeta de destino.</translation>
    </message>
    <message>
        <source>No free name is left in the target folder.</source>
        <translation>No queda ningún nombre libre en la carpeta de destino.</translation>
    </message>
    <message>
        <source>A folder is not moved to another volume: only files are copied there.</source>
        <translation>Una carpeta no se mueve a otro volumen: allí solo se copian archivos.</translation>
    </message>
    <message>
        <source>The file changed while it was copied.</source>
        <translation>El archivo cambió mientras se copiaba.</translation>
    </message>
    <message>
        <source>The copy came out incomplete.</source>
        <translation>La copia quedó incompleta.</translation>
    </message>
    <message>
        <source>The file was copied but cannot be removed from its folder.</source>
        <translation>El archivo se copió, pero no se puede quitar de su carpeta.</translation>
    </message>
    <message>
        <source>The removal failed.</source>
        <translation>La eliminación falló.</translation>
    </message>
    <message>
        <source>the system gave no reason for the failure</source>
        <translation>el sistema no indicó el motivo del fallo</translation>
    </message>
    <message>
        <source>there is no space left on the volume</source>
        <translation>no queda espacio libre en el volumen</translation>
    </message>
    <message>
        <source>the disk quota is used up</source>
        <translation>se ha agotado la cuota de disco</translation>
    </message>
    <message>
        <source>the file is larger than the system allows</source>
        <translation>el archivo supera el tamaño que permite el sistema</translation>
    </message>
    <message>
        <source>permission was denied</source>
        <translation>se ha denegado el acceso</translation>
    </message>
    <message>
        <source>the volume is read-only</source>
        <translation>el volumen es de solo lectura</translation>
    </message>
    <message>
        <source>the disk reported a read or write error</source>
        <translation>el disco informó de un error de lectura o escritura</translation>
    </message>
    <message>
        <source>the file is in use</source>
        <translation>el archivo está en uso</translation>
    </message>
    <message>
        <source>the name is too long</source>
        <translation>el nombre es demasiado largo</translation>
    </message>
    <message>
        <source>the trash cannot take files from this volume</source>
        <translation>la papelera no puede recibir archivos de este volumen</translation>
    </message>
    <message>
        <source>the file is read-only</source>
        <translation>el archivo es de solo lectura</translation>
    </message>
    <message>
        <source>it is a link to a file of another user</source>
        <translation>es un enlace a un archivo de otro usuario</translation>
    </message>
    <message>
        <source>it is a link to something other than a regular file</source>
        <translation>es un enlace a algo que no es un archivo normal</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>no es un archivo normal</translation>
    </message>
    <message>
        <source>the file was not written completely</source>
        <translation>el archivo no se escribió por completo</translation>
    </message>
    <message>
        <source>It is the very item that is kept, under another name (a hard link, or another path to it).</source>
        <translation>Es el mismo elemento que se conserva, con otro nombre (un enlace duro, u otra ruta hasta él).</translation>
    </message>
    <message>
        <source>Whether it is still the item that was checked cannot be told, so it was left alone.</source>
        <translation>No se puede saber si sigue siendo el elemento comprobado, así que se dejó como estaba.</translation>
    </message>
    <message>
        <source>No copy of it is sure to be left: the folder of the copy that is kept was removed, moved or replaced since it was found.</source>
        <translation>No es seguro que quede una copia: la carpeta de la copia que se conserva se eliminó, movió o sustituyó desde que se encontró.</translation>
    </message>
    <message>
        <source>No copy of it is sure to be left: the path of the copy that is kept now passes through a link.</source>
        <translation>No es seguro que quede una copia: la ruta de la copia que se conserva pasa ahora por un enlace.</translation>
    </message>
    <message>
        <source>No copy of it is sure to be left: the copy that is kept cannot be reached where it was found.</source>
        <translation>No es seguro que quede una copia: no se puede llegar a la copia que se conserva donde se encontró.</translation>
    </message>
    <message>
        <source>The volume can move it there only in a way that could replace an item of the target folder, so it was not moved.</source>
        <translation>El volumen solo puede moverlo allí de un modo que podría sustituir un elemento de la carpeta de destino, así que no se movió.</translation>
    </message>
    <message>
        <source>The file&apos;s bytes differ from those of the copy that is kept.</source>
        <translation>Los bytes del archivo difieren de los de la copia que se conserva.</translation>
    </message>
    <message>
        <source>Nothing was removed: the removal lock %1 cannot be taken.</source>
        <translation>No se eliminó nada: no se puede obtener el bloqueo de eliminación %1.</translation>
    </message>
    <message>
        <source>The copy that is kept belongs to another user (user id %1).</source>
        <translation>La copia que se conserva pertenece a otro usuario (ID de usuario %1).</translation>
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
    <message>
        <source>The maximum file size cannot be less than the minimum file size.</source>
        <translation>El tamaño máximo no puede ser menor que el tamaño mínimo.</translation>
    </message>
    <message>
        <source>Please select the folder where the deleted files will be moved to.</source>
        <translation>Seleccione la carpeta a la que se moverán los archivos eliminados.</translation>
    </message>
    <message>
        <source>You cannot change settings of preferences while the scan is in progress.</source>
        <translation>No se pueden cambiar las preferencias mientras se realiza un análisis.</translation>
    </message>
    <message>
        <source>The selected files will be permanently deleted, are you sure to delete?</source>
        <translation>Los archivos seleccionados se eliminarán permanentemente. ¿Seguro que desea eliminarlos?</translation>
    </message>
    <message>
        <source>Selected files will be moved into the Trash, and it may be permanently deleted if the files&apos; size is too large. Are you sure you want to delete them?</source>
        <translation>Los archivos seleccionados se moverán a la papelera, y los demasiado grandes podrían eliminarse permanentemente. ¿Seguro que desea eliminarlos?</translation>
    </message>
    <message>
        <source>%1 of these groups would keep no copy at all.</source>
        <translation>%1 de estos grupos no conservaría ninguna copia.</translation>
    </message>
</context>
<context>
    <name>Genernal</name>
    <message>
        <source>Enable similar images function</source>
        <translation>Activar la búsqueda de imágenes similares</translation>
    </message>
    <message>
        <source>Similarity Comparison Algorithms</source>
        <translation>Algoritmos de comparación</translation>
    </message>
    <message>
        <source>Smart Selection</source>
        <translation>Selección inteligente</translation>
    </message>
    <message>
        <source>Histogram Data Comparison (Quality First)</source>
        <translation>Comparación de histogramas (primero la calidad)</translation>
    </message>
    <message>
        <source>pHash Data Comparison (Speed First)</source>
        <translation>Comparación pHash (primero la velocidad)</translation>
    </message>
    <message>
        <source>Histogram similarity</source>
        <translation>Similitud del histograma</translation>
    </message>
    <message>
        <source>The basic algorithm detects similar images quickly but vaguely, the larger the value, the higher the similarty.</source>
        <translation>El algoritmo básico detecta imágenes similares de forma rápida pero aproximada. Cuanto mayor es el valor, mayor es la similitud exigida.</translation>
    </message>
    <message>
        <source>Features similarity</source>
        <translation>Similitud de características</translation>
    </message>
    <message>
        <source>The advanced algorithm detects similar images through feature points in the image. Using this algorithm, detecting simialr images takes more time, but the result will be more accurate. The larger the value, the higher the similarity.</source>
        <translation>El algoritmo avanzado detecta imágenes similares mediante los puntos característicos de la imagen. La detección tarda más, pero el resultado es más preciso. Cuanto mayor es el valor, mayor es la similitud exigida.</translation>
    </message>
    <message>
        <source>No comparision between different types of images</source>
        <translation>No comparar imágenes de tipos distintos</translation>
    </message>
    <message>
        <source>Compare images with similar size and aspect ratio (within ratio)</source>
        <translation>Comparar imágenes de tamaño y proporción parecidos (dentro de la proporción)</translation>
    </message>
    <message>
        <source>Select similar images for removal following preset rules below </source>
        <translation>Seleccionar imágenes similares para eliminar según las reglas siguientes </translation>
    </message>
    <message>
        <source>Follow the duplicates removal rule</source>
        <translation>Seguir la regla de eliminación de duplicados</translation>
    </message>
    <message>
        <source>Select high-resolution similar images for removal</source>
        <translation>Seleccionar las imágenes similares de alta resolución</translation>
    </message>
    <message>
        <source>Select low-resolution similar images for removal</source>
        <translation>Seleccionar las imágenes similares de baja resolución</translation>
    </message>
    <message>
        <source>Select high-quality similar images for removal</source>
        <translation>Seleccionar las imágenes similares de alta calidad</translation>
    </message>
    <message>
        <source>Select low-quality similar images for removal</source>
        <translation>Seleccionar las imágenes similares de baja calidad</translation>
    </message>
</context>
<context>
    <name>IgnoreList</name>
    <message>
        <source>Remove method</source>
        <translation>Método de eliminación</translation>
    </message>
    <message>
        <source>Remove permanently</source>
        <translation>Eliminar de forma permanente</translation>
    </message>
    <message>
        <source>Move to Folder</source>
        <translation>Mover a una carpeta</translation>
    </message>
    <message>
        <source>Select minimum and maximum file size</source>
        <translation>Tamaño mínimo y máximo de los archivos</translation>
    </message>
    <message>
        <source>Minimum file size </source>
        <translation>Tamaño mínimo </translation>
    </message>
    <message>
        <source>KB</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>Maximum file size</source>
        <translation>Tamaño máximo</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>Ignore folders and files in the list</source>
        <translation>Ignorar las carpetas y archivos de la lista</translation>
    </message>
    <message>
        <source>Add folder</source>
        <translation>Añadir carpeta</translation>
    </message>
    <message>
        <source>Add files</source>
        <translation>Añadir archivos</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Quitar</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Vaciar</translation>
    </message>
    <message>
        <source>Support or Ignore</source>
        <translation>Incluir o ignorar</translation>
    </message>
    <message>
        <source>Scan only file formats:</source>
        <translation>Analizar solo los formatos:</translation>
    </message>
    <message>
        <source>Ignore scanning file formats:</source>
        <translation>Ignorar los formatos:</translation>
    </message>
    <message>
        <source>Separate extensions with comma, such as txt, avi, dll</source>
        <translation>Separe las extensiones con comas, por ejemplo txt, avi, dll</translation>
    </message>
    <message>
        <source>Ignore system hidden folders and files</source>
        <translation>Ignorar las carpetas y archivos ocultos del sistema</translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation>Mover a la papelera</translation>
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
    <message>
        <source>Open Project</source>
        <translation>Abrir proyecto</translation>
    </message>
    <message>
        <source>Save Project</source>
        <translation>Guardar proyecto</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>User Guide</source>
        <translation>Guía del usuario</translation>
    </message>
    <message>
        <source>Product FAQ</source>
        <translation>Preguntas frecuentes</translation>
    </message>
    <message>
        <source>Feedback and Support</source>
        <translation>Comentarios y soporte</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>Buscar actualizaciones</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Acerca de</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Nuevo</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>Abrir archivo</translation>
    </message>
    <message>
        <source>The project file could not be opened:
%1</source>
        <translation>No se pudo abrir el archivo de proyecto:
%1</translation>
    </message>
    <message>
        <source>Abnormal Exit Detected During Last Deletion</source>
        <translation>Cierre anómalo durante la última eliminación</translation>
    </message>
    <message>
        <source>Show Log in File Manager</source>
        <translation>Mostrar registro en el gestor de archivos</translation>
    </message>
    <message>
        <source>The program exited unexpectedly during the last batch deletion.</source>
        <translation>El programa se cerró inesperadamente durante la última eliminación por lotes.</translation>
    </message>
    <message>
        <source>The picture module could not be loaded, so similar images cannot be found and RAW and HEIF pictures cannot be shown. Everything else works as usual.</source>
        <translation>No se pudo cargar el módulo de imágenes, por lo que no se pueden buscar imágenes similares ni mostrar imágenes RAW y HEIF. Todo lo demás funciona con normalidad.</translation>
    </message>
    <message>
        <source>Language not saved</source>
        <translation>Idioma no guardado</translation>
    </message>
    <message>
        <source>The language could not be saved in %1: %2. The choice holds for this run only.</source>
        <translation>No se pudo guardar el idioma en %1: %2. La elección solo se aplica hasta que se cierre el programa.</translation>
    </message>
    <message>
        <source>Files left out because their names are not valid UTF-8: %1</source>
        <translation>Archivos omitidos porque su nombre no es UTF-8 válido: %1</translation>
    </message>
    <message>
        <source>Folders left out with everything in them, because their names are not valid UTF-8: %1</source>
        <translation>Carpetas omitidas con todo su contenido, porque su nombre no es UTF-8 válido: %1</translation>
    </message>
    <message>
        <source>The project was opened without %1 of its entries:</source>
        <translation>El proyecto se abrió sin %1 de sus entradas:</translation>
    </message>
</context>
<context>
    <name>Perferences</name>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Duplicate files</source>
        <translation>Archivos duplicados</translation>
    </message>
    <message>
        <source>Similar images</source>
        <translation>Imágenes similares</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Predeterminado</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>ProjectLeftOut</name>
    <message>
        <source>its folder changed while the project was opened: %1</source>
        <translation>su carpeta cambió mientras se abría el proyecto: %1</translation>
    </message>
    <message>
        <source>its path in the file does not decode (a bad percent code, a NUL byte or text that is not UTF-8): %1</source>
        <translation>su ruta en el archivo no se puede decodificar (un código de porcentaje incorrecto, un byte NUL o un texto que no es UTF-8): %1</translation>
    </message>
    <message>
        <source>its path is not a plain absolute path (relative, or with an empty, &quot;.&quot; or &quot;..&quot; part): %1</source>
        <translation>su ruta no es una ruta absoluta simple (relativa, o con una parte vacía, &quot;.&quot; o &quot;..&quot;): %1</translation>
    </message>
    <message>
        <source>its group repeats the key of an earlier group: %1</source>
        <translation>su grupo repite la clave de un grupo anterior: %1</translation>
    </message>
    <message>
        <source>its group pairs a similar-image entry with a file that is not a picture: %1</source>
        <translation>su grupo junta una entrada de imagen similar con un archivo que no es una imagen: %1</translation>
    </message>
</context>
<context>
    <name>PxIgnoreListWidget</name>
    <message>
        <source>Select Folder</source>
        <translation>Seleccionar carpeta</translation>
    </message>
    <message>
        <source>Select Files</source>
        <translation>Seleccionar archivos</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Todos los archivos (*)</translation>
    </message>
    <message>
        <source>Select folder</source>
        <translation>Seleccionar carpeta</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>PxPreferencesDialog</name>
    <message>
        <source>Settings</source>
        <translation>Configuración</translation>
    </message>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Duplicate files</source>
        <translation>Archivos duplicados</translation>
    </message>
    <message>
        <source>Similar images</source>
        <translation>Imágenes similares</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Nota</translation>
    </message>
    <message>
        <source>Settings not saved</source>
        <translation>Configuración no guardada</translation>
    </message>
    <message>
        <source>The settings could not be saved to %1: %2. The previous settings are kept.</source>
        <translation>No se pudo guardar la configuración en %1: %2. Se conserva la configuración anterior.</translation>
    </message>
</context>
<context>
    <name>PxSelectionWidget</name>
    <message>
        <source>No higher priority is left for another folder. Lower the priorities in the list first.</source>
        <translation>No queda ninguna prioridad más alta para otra carpeta. Baje primero las prioridades de la lista.</translation>
    </message>
    <message>
        <source>%1 is not a number.</source>
        <translation>%1 no es un número.</translation>
    </message>
    <message>
        <source>%1 is added.</source>
        <translation>%1 ya está en uso.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>QAbout</name>
    <message>
        <source>About</source>
        <translation>Acerca de</translation>
    </message>
    <message>
        <source>More Info</source>
        <translation>Más información</translation>
    </message>
    <message>
        <source>Version </source>
        <translation>Versión </translation>
    </message>
    <message>
        <source>Copyright © %1 %2. All rights reserved.</source>
        <translation>Copyright © %1 %2. Todos los derechos reservados.</translation>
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
        <translation>&lt; Atrás</translation>
    </message>
    <message>
        <source>Similar image</source>
        <translation>Imagen similar</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Todos</translation>
    </message>
    <message>
        <source>Document</source>
        <translation>Docs</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Imagen</translation>
    </message>
    <message>
        <source>Music</source>
        <translation>Música</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>Vídeo</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Carpeta</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Otro</translation>
    </message>
    <message>
        <source>Overview</source>
        <translation>Resumen</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Duplicados</translation>
    </message>
    <message>
        <source>Similar</source>
        <translation>Similares</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <source>Selected</source>
        <translation>Seleccionados</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Tamaño</translation>
    </message>
    <message>
        <source>Count</source>
        <translation>Cantidad</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Tipo</translation>
    </message>
    <message>
        <source>Processing...</source>
        <translation>Procesando...</translation>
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
        <translation>archivos seleccionados.</translation>
    </message>
    <message>
        <source>2.8M</source>
        <translation>2.8M</translation>
    </message>
    <message>
        <source>of storage space will be freed up.</source>
        <translation>de espacio en disco se liberarán.</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausa</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>Loading Data</source>
        <translation>Cargando datos</translation>
    </message>
    <message>
        <source>Data is still loading, please wait...</source>
        <translation>Los datos todavía se están cargando, espere...</translation>
    </message>
    <message>
        <source>This scan could not complete the image matching process due to &lt;br&gt;memory and disk space limitations. Please delete duplicate files&lt;br&gt;or select fewer folders and try again. Ensure at least 1GB of &lt;br&gt;memory and 1GB of free space on the system drive is available. &lt;br&gt;For further assistance, contact </source>
        <translation>Este análisis no pudo completar la comparación de imágenes por falta de &lt;br&gt;memoria y espacio en disco. Elimine archivos duplicados&lt;br&gt;o seleccione menos carpetas e inténtelo de nuevo. Asegúrese de disponer de al menos 1 GB de &lt;br&gt;memoria y 1 GB de espacio libre en la unidad del sistema. &lt;br&gt;Para obtener más ayuda, escriba a </translation>
    </message>
    <message>
        <source>Incomplete scan</source>
        <translation>Análisis incompleto</translation>
    </message>
    <message>
        <source>Remove permanently</source>
        <translation>Eliminar permanentemente</translation>
    </message>
    <message>
        <source>Move to Folder</source>
        <translation>Mover a una carpeta</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation>Seleccionar carpeta</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Advertencia</translation>
    </message>
    <message>
        <source>No Selected Files!</source>
        <translation>¡No hay archivos seleccionados!</translation>
    </message>
    <message>
        <source>No selected</source>
        <translation>Sin selección</translation>
    </message>
    <message>
        <source>The current group has no selected files.</source>
        <translation>El grupo actual no tiene archivos seleccionados.</translation>
    </message>
    <message>
        <source>Delete Failed</source>
        <translation>Error al eliminar</translation>
    </message>
    <message>
        <source>Some files could not be deleted. Please check the error messages.</source>
        <translation>No se pudieron eliminar algunos archivos. Revise los mensajes de error.</translation>
    </message>
    <message>
        <source>Failed to delete the file: %1</source>
        <translation>No se pudo eliminar el archivo: %1</translation>
    </message>
    <message>
        <source>The file was not found.</source>
        <translation>No se encontró el archivo.</translation>
    </message>
    <message>
        <source>The file type is unsupported.</source>
        <translation>Este tipo de archivo no es compatible.</translation>
    </message>
    <message>
        <source>Failed to move the file to the recycle bin.</source>
        <translation>No se pudo mover el archivo a la papelera.</translation>
    </message>
    <message>
        <source>Failed to move the file.</source>
        <translation>No se pudo mover el archivo.</translation>
    </message>
    <message>
        <source>Permission denied. Please check the file&apos;s access rights.</source>
        <translation>Permiso denegado. Compruebe los permisos de acceso del archivo.</translation>
    </message>
    <message>
        <source>The file is currently in use and cannot be deleted.</source>
        <translation>El archivo está en uso y no se puede eliminar.</translation>
    </message>
    <message>
        <source>An unknown error occurred while deleting the file.</source>
        <translation>Se produjo un error desconocido al eliminar el archivo.</translation>
    </message>
    <message>
        <source>Select Newest</source>
        <translation>Seleccionar los más recientes</translation>
    </message>
    <message>
        <source>Select Oldest</source>
        <translation>Seleccionar los más antiguos</translation>
    </message>
    <message>
        <source>Select by Filename</source>
        <translation>Seleccionar por nombre de archivo</translation>
    </message>
    <message>
        <source>Select by Priority</source>
        <translation>Seleccionar por prioridad</translation>
    </message>
    <message>
        <source>Select high-resolution</source>
        <translation>Seleccionar alta resolución</translation>
    </message>
    <message>
        <source>Select low-resolution</source>
        <translation>Seleccionar baja resolución</translation>
    </message>
    <message>
        <source>Select high-quality</source>
        <translation>Seleccionar alta calidad</translation>
    </message>
    <message>
        <source>Select low-quality</source>
        <translation>Seleccionar baja calidad</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Seleccionar todo</translation>
    </message>
    <message>
        <source>Deselect</source>
        <translation>Deseleccionar</translation>
    </message>
    <message>
        <source>Show Only Duplicate Files</source>
        <translation>Mostrar solo archivos duplicados</translation>
    </message>
    <message>
        <source>Show Only Selected Files</source>
        <translation>Mostrar solo archivos seleccionados</translation>
    </message>
    <message>
        <source>Show All Files</source>
        <translation>Mostrar todos los archivos</translation>
    </message>
    <message>
        <source>Similarity</source>
        <translation>Similitud</translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation>Mover a la papelera</translation>
    </message>
    <message>
        <source>Moving to the folder failed: %1.</source>
        <translation>Error al mover a la carpeta: %1.</translation>
    </message>
    <message>
        <source>Moving to the trash failed: %1.</source>
        <translation>Error al mover a la papelera: %1.</translation>
    </message>
    <message>
        <source>Deletion failed: %1.</source>
        <translation>Error al eliminar: %1.</translation>
    </message>
    <message>
        <source>The system&apos;s reason: %1.</source>
        <translation>Motivo indicado por el sistema: %1.</translation>
    </message>
</context>
<context>
    <name>Selection</name>
    <message>
        <source>Scan method</source>
        <translation>Método de análisis</translation>
    </message>
    <message>
        <source>Randomly read parts of the file for comparison to improve scanning efficiency</source>
        <translation>Leer partes aleatorias del archivo para analizar más rápido</translation>
    </message>
    <message>
        <source>Read the entire file contents to improve accuracy</source>
        <translation>Leer el contenido completo de los archivos para mayor precisión</translation>
    </message>
    <message>
        <source>Files with the same name and size</source>
        <translation>Archivos con el mismo nombre y tamaño</translation>
    </message>
    <message>
        <source>Select duplicates for removal following preset rules below</source>
        <translation>Seleccionar duplicados para eliminar según las reglas siguientes</translation>
    </message>
    <message>
        <source>Select newest duplicates for removal</source>
        <translation>Seleccionar los duplicados más recientes</translation>
    </message>
    <message>
        <source>Select oldest duplicates for removal</source>
        <translation>Seleccionar los duplicados más antiguos</translation>
    </message>
    <message>
        <source>Select duplicates for removal by filename</source>
        <translation>Seleccionar duplicados por nombre de archivo</translation>
    </message>
    <message>
        <source>Select duplicates for removal from prioritized location</source>
        <translation>Seleccionar duplicados de la ubicación prioritaria</translation>
    </message>
    <message>
        <source>Priority</source>
        <translation>Prioridad</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Ruta</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Añadir</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Quitar</translation>
    </message>
    <message>
        <source>The larger the value, the higher priority to delete. Double click to change the value and it&apos;s priority.</source>
        <translation>Cuanto mayor es el valor, mayor es la prioridad para eliminar. Haga doble clic para cambiar el valor y su prioridad.</translation>
    </message>
    <message>
        <source>Scanning duplicate directories</source>
        <translation>Buscar carpetas duplicadas</translation>
    </message>
</context>
<context>
    <name>SplitButton</name>
    <message>
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
</context>
<context>
    <name>TImageListView</name>
    <message>
        <source>Ignore this item</source>
        <translation>Ignorar este elemento</translation>
    </message>
    <message>
        <source>Delete this item</source>
        <translation>Eliminar este elemento</translation>
    </message>
    <message>
        <source>Select by Filename</source>
        <translation>Seleccionar por nombre de archivo</translation>
    </message>
    <message>
        <source>Select by Priority</source>
        <translation>Seleccionar por prioridad</translation>
    </message>
    <message>
        <source>Select Newest</source>
        <translation>Seleccionar los más recientes</translation>
    </message>
    <message>
        <source>Select Oldest</source>
        <translation>Seleccionar los más antiguos</translation>
    </message>
    <message>
        <source>Select high-quality</source>
        <translation>Seleccionar alta calidad</translation>
    </message>
    <message>
        <source>Select low-quality</source>
        <translation>Seleccionar baja calidad</translation>
    </message>
    <message>
        <source>Select high-resolution</source>
        <translation>Seleccionar alta resolución</translation>
    </message>
    <message>
        <source>Select low-resolution</source>
        <translation>Seleccionar baja resolución</translation>
    </message>
    <message>
        <source>Delete selected</source>
        <translation>Eliminar seleccionados</translation>
    </message>
    <message>
        <source>Ignore this group</source>
        <translation>Ignorar este grupo</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>Cargando</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Cargando...</translation>
    </message>
    <message>
        <source>Date Created:</source>
        <translation>Fecha de creación:</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Tamaño:</translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation>Resolución:</translation>
    </message>
    <message>
        <source>Path:</source>
        <translation>Ruta:</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Mostrar en el gestor de archivos</translation>
    </message>
</context>
<context>
    <name>TOpenSaveThread</name>
    <message>
        <source>the results hold text that a project file cannot store</source>
        <translation>los resultados contienen texto que un archivo de proyecto no puede guardar</translation>
    </message>
    <message>
        <source>an unexpected error stopped the save</source>
        <translation>un error inesperado detuvo el guardado</translation>
    </message>
</context>
</TS>
