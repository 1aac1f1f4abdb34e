<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en_US">
<context>
    <name>CustomProgressDialog</name>
    <message>
        <source>Deleting, please wait...</source>
        <translation>Excluindo, aguarde...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Canceling, please wait</source>
        <translation>Cancelando, aguarde</translation>
    </message>
    <message>
        <source>Waiting for another removal to finish...</source>
        <translation>Aguardando o término de outra remoção...</translation>
    </message>
    <message>
        <source>Waiting for the removal of user id %1 (process %2) to finish...</source>
        <translation>Aguardando o término da remoção do usuário de ID %1 (processo %2)...</translation>
    </message>
    <message>
        <source>Waiting for the removal of user id %1 to finish...</source>
        <translation>Aguardando o término da remoção do usuário de ID %1...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a program of user id %2 that does not answer as a removal of this program does. Waiting for it to let go...</source>
        <translation>A trava de remoção %1 é mantida por um programa do usuário de ID %2 que não responde como uma remoção deste programa. Aguardando que ele a libere...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a socket of user id %2 that does not listen: it is not a removal of this program. Waiting for it to let go...</source>
        <translation>A trava de remoção %1 é mantida por um socket do usuário de ID %2 que não escuta: não é uma remoção deste programa. Aguardando que ele a libere...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a socket that does not listen: it is not a removal of this program. Waiting for it to let go...</source>
        <translation>A trava de remoção %1 é mantida por um socket que não escuta: não é uma remoção deste programa. Aguardando que ele a libere...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a socket of user id %2 whose queue is full: it is not a removal of this program. Waiting for it to let go...</source>
        <translation>A trava de remoção %1 é mantida por um socket do usuário de ID %2 cuja fila está cheia: não é uma remoção deste programa. Aguardando que ele a libere...</translation>
    </message>
    <message>
        <source>The removal lock %1 is held by a socket whose queue is full: it is not a removal of this program. Waiting for it to let go...</source>
        <translation>A trava de remoção %1 é mantida por um socket cuja fila está cheia: não é uma remoção deste programa. Aguardando que ele a libere...</translation>
    </message>
</context>
<context>
    <name>FailureText</name>
    <message>
        <source>The item is not a file.</source>
        <translation>O item não é um arquivo.</translation>
    </message>
    <message>
        <source>The item is not a directory.</source>
        <translation>O item não é uma pasta.</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept is gone.</source>
        <translation>Não restaria nenhuma cópia: a cópia mantida não existe mais.</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept is a link now.</source>
        <translation>Não restaria nenhuma cópia: a cópia mantida agora é um link.</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept is no longer a folder.</source>
        <translation>Não restaria nenhuma cópia: a cópia mantida não é mais uma pasta.</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept is no longer a file.</source>
        <translation>Não restaria nenhuma cópia: a cópia mantida não é mais um arquivo.</translation>
    </message>
    <message>
        <source>No copy of it would be left: the copy that is kept no longer has the size of the one to be removed.</source>
        <translation>Não restaria nenhuma cópia: a cópia mantida não tem mais o tamanho da que será removida.</translation>
    </message>
    <message>
        <source>The removal was cancelled before the file was checked.</source>
        <translation>A remoção foi cancelada antes de o arquivo ser verificado.</translation>
    </message>
    <message>
        <source>The copy that is kept is gone.</source>
        <translation>A cópia mantida não existe mais.</translation>
    </message>
    <message>
        <source>No copy that is kept holds the same bytes.</source>
        <translation>Nenhuma cópia mantida contém os mesmos bytes.</translation>
    </message>
    <message>
        <source>The file or the copy that is kept cannot be read.</source>
        <translation>O arquivo ou a cópia mantida não pode ser lido.</translation>
    </message>
    <message>
        <source>The file no longer matches the copy that is kept.</source>
        <translation>O arquivo não corresponde mais à cópia mantida.</translation>
    </message>
    <message>
        <source>A file of the folder no longer matches the folder that is kept.</source>
        <translation>Um arquivo da pasta não corresponde mais à pasta mantida.</translation>
    </message>
    <message>
        <source>Another item took its name after it was checked.</source>
        <translation>Outro item assumiu o nome dele depois da verificação.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: its entry %1 cannot be read.</source>
        <translation>A pasta mudou desde a comparação: a entrada %1 não pode ser lida.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds a subfolder, %1.</source>
        <translation>A pasta mudou desde a comparação: ela contém uma subpasta, %1.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds a symbolic link, %1.</source>
        <translation>A pasta mudou desde a comparação: ela contém um link simbólico, %1.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds an entry that is not a file, %1.</source>
        <translation>A pasta mudou desde a comparação: ela contém uma entrada que não é um arquivo, %1.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds a hidden file, %1.</source>
        <translation>A pasta mudou desde a comparação: ela contém um arquivo oculto, %1.</translation>
    </message>
    <message>
        <source>The folder changed since it was matched: it holds %1 files of %2 bytes, the group entry %3 files of %4 bytes.</source>
        <translation>A pasta mudou desde a comparação: ela contém %1 arquivos com %2 bytes, a entrada do grupo %3 arquivos com %4 bytes.</translation>
    </message>
    <message>
        <source>Its path now passes through a link, which could lead outside the scanned folders.</source>
        <translation>O seu caminho passa agora por uma ligação, que pode levar para fora das pastas analisadas.</translation>
    </message>
    <message>
        <source>Its folder was removed, moved or replaced since it was found, so it was left alone.</source>
        <translation>A pasta dele foi removida, movida ou substituída desde que foi encontrado; por isso, ele foi deixado como estava.</translation>
    </message>
    <message>
        <source>It lies outside the scanned folders.</source>
        <translation>Ele está fora das pastas verificadas.</translation>
    </message>
    <message>
        <source>Its path is not a plain absolute path (it holds &quot;.&quot; or &quot;..&quot;).</source>
        <translation>O caminho dele não é um caminho absoluto simples (contém &quot;.&quot; ou &quot;..&quot;).</translation>
    </message>
    <message>
        <source>The entry is no longer in its group.</source>
        <translation>A entrada não está mais no seu grupo.</translation>
    </message>
    <message>
        <source>The removal method %1 is unknown.</source>
        <translation>O método de remoção %1 é desconhecido.</translation>
    </message>
    <message>
        <source>No target folder is set.</source>
        <translation>Nenhuma pasta de destino está definida.</translation>
    </message>
    <message>
        <source>The target folder lies inside the folder.</source>
        <translation>A pasta de destino está dentro da pasta.</translation>
    </message>
    <message>
        <source>The target folder cannot be created.</source>
        <translation>A pasta de destino não pode ser criada.</translation>
    </message>
    <message>
        <source>No free name is left in the target folder.</source>
        <translation>Não resta nenhum nome livre na pasta de destino.</translation>
    </message>
    <message>
        <source>A folder is not moved to another volume: only files are copied there.</source>
        <translation>Uma pasta não é movida para outro volume: apenas arquivos são copiados para lá.</translation>
    </message>
    <message>
        <source>The file changed while it was copied.</source>
        <translation>O arquivo foi alterado enquanto era copiado.</translation>
    </message>
    <message>
        <source>The copy came out incomplete.</source>
        <translation>A cópia ficou incompleta.</translation>
    </message>
    <message>
        <source>The file was copied but cannot be removed from its folder.</source>
        <translation>O arquivo foi copiado, mas não pode ser removido da sua pasta.</translation>
    </message>
    <message>
        <source>The removal failed.</source>
        <translation>A remoção falhou.</translation>
    </message>
    <message>
        <source>the system gave no reason for the failure</source>
        <translation>o sistema não informou o motivo da falha</translation>
    </message>
    <message>
        <source>there is no space left on the volume</source>
        <translation>não há mais espaço livre no volume</translation>
    </message>
    <message>
        <source>the disk quota is used up</source>
        <translation>a cota de disco se esgotou</translation>
    </message>
    <message>
        <source>the file is larger than the system allows</source>
        <translation>o arquivo é maior do que o sistema permite</translation>
    </message>
    <message>
        <source>permission was denied</source>
        <translation>o acesso foi negado</translation>
    </message>
    <message>
        <source>the volume is read-only</source>
        <translation>o volume é somente leitura</translation>
    </message>
    <message>
        <source>the disk reported a read or write error</source>
        <translation>o disco informou um erro de leitura ou gravação</translation>
    </message>
    <message>
        <source>the file is in use</source>
        <translation>o arquivo está em uso</translation>
    </message>
    <message>
        <source>the name is too long</source>
        <translation>o nome é muito longo</translation>
    </message>
    <message>
        <source>the trash cannot take files from this volume</source>
        <translation>a lixeira não pode receber arquivos deste volume</translation>
    </message>
    <message>
        <source>the file is read-only</source>
        <translation>o arquivo é somente leitura</translation>
    </message>
    <message>
        <source>it is a link to a file of another user</source>
        <translation>é uma ligação para um arquivo de outro usuário</translation>
    </message>
    <message>
        <source>it is a link to something other than a regular file</source>
        <translation>é uma ligação para algo que não é um arquivo comum</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>não é um arquivo comum</translation>
    </message>
    <message>
        <source>the file was not written completely</source>
        <translation>o arquivo não foi gravado por completo</translation>
    </message>
    <message>
        <source>It is the very item that is kept, under another name (a hard link, or another path to it).</source>
        <translation>É o próprio item mantido, com outro nome (uma ligação física, ou outro caminho até ele).</translation>
    </message>
    <message>
        <source>Whether it is still the item that was checked cannot be told, so it was left alone.</source>
        <translation>Não é possível saber se ainda é o item verificado; por isso, ele foi deixado como estava.</translation>
    </message>
    <message>
        <source>No copy of it is sure to be left: the folder of the copy that is kept was removed, moved or replaced since it was found.</source>
        <translation>Não é certo que reste uma cópia: a pasta da cópia mantida foi removida, movida ou substituída desde que foi encontrada.</translation>
    </message>
    <message>
        <source>No copy of it is sure to be left: the path of the copy that is kept now passes through a link.</source>
        <translation>Não é certo que reste uma cópia: o caminho da cópia mantida passa agora por uma ligação.</translation>
    </message>
    <message>
        <source>No copy of it is sure to be left: the copy that is kept cannot be reached where it was found.</source>
        <translation>Não é certo que reste uma cópia: a cópia mantida não pode ser alcançada onde foi encontrada.</translation>
    </message>
    <message>
        <source>The volume can move it there only in a way that could replace an item of the target folder, so it was not moved.</source>
        <translation>O volume só pode movê-lo para lá de um modo que poderia substituir um item da pasta de destino; por isso, ele não foi movido.</translation>
    </message>
    <message>
        <source>The file&apos;s bytes differ from those of the copy that is kept.</source>
        <translation>Os bytes do arquivo diferem dos da cópia mantida.</translation>
    </message>
    <message>
        <source>Nothing was removed: the removal lock %1 cannot be taken.</source>
        <translation>Nada foi removido: não é possível obter a trava de remoção %1.</translation>
    </message>
    <message>
        <source>The copy that is kept belongs to another user (user id %1).</source>
        <translation>A cópia mantida pertence a outro usuário (ID de usuário %1).</translation>
    </message>
</context>
<context>
    <name>GLanguage</name>
    <message>
        <source>info</source>
        <translation>Informação</translation>
    </message>
    <message>
        <source>The folder has been added.</source>
        <translation>Esta pasta já foi adicionada.</translation>
    </message>
    <message>
        <source>To avoid deleting system files, it is not allowed to directly import the whole system disk for scanning, please import the target folders under the system disk instead.</source>
        <translation>Para evitar a exclusão de arquivos do sistema, não é permitido verificar o disco do sistema inteiro. Adicione as pastas que deseja verificar dentro desse disco.</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation>Selecionar pasta</translation>
    </message>
    <message>
        <source>folders added</source>
        <translation>pastas adicionadas</translation>
    </message>
    <message>
        <source>The maximum file size cannot be less than the minimum file size.</source>
        <translation>O tamanho máximo não pode ser menor que o tamanho mínimo.</translation>
    </message>
    <message>
        <source>Please select the folder where the deleted files will be moved to.</source>
        <translation>Selecione a pasta para onde os arquivos excluídos serão movidos.</translation>
    </message>
    <message>
        <source>You cannot change settings of preferences while the scan is in progress.</source>
        <translation>Não é possível alterar as preferências durante uma verificação.</translation>
    </message>
    <message>
        <source>The selected files will be permanently deleted, are you sure to delete?</source>
        <translation>Os arquivos selecionados serão excluídos permanentemente. Deseja mesmo excluí-los?</translation>
    </message>
    <message>
        <source>Selected files will be moved into the Trash, and it may be permanently deleted if the files&apos; size is too large. Are you sure you want to delete them?</source>
        <translation>Os arquivos selecionados serão movidos para a lixeira, e os grandes demais poderão ser excluídos permanentemente. Deseja mesmo excluí-los?</translation>
    </message>
    <message>
        <source>%1 of these groups would keep no copy at all.</source>
        <translation>%1 destes grupos não manteria nenhuma cópia.</translation>
    </message>
</context>
<context>
    <name>Genernal</name>
    <message>
        <source>Enable similar images function</source>
        <translation>Ativar a busca de imagens semelhantes</translation>
    </message>
    <message>
        <source>Similarity Comparison Algorithms</source>
        <translation>Algoritmos de comparação</translation>
    </message>
    <message>
        <source>Smart Selection</source>
        <translation>Seleção inteligente</translation>
    </message>
    <message>
        <source>Histogram Data Comparison (Quality First)</source>
        <translation>Comparação de histogramas (qualidade primeiro)</translation>
    </message>
    <message>
        <source>pHash Data Comparison (Speed First)</source>
        <translation>Comparação pHash (velocidade primeiro)</translation>
    </message>
    <message>
        <source>Histogram similarity</source>
        <translation>Semelhança do histograma</translation>
    </message>
    <message>
        <source>The basic algorithm detects similar images quickly but vaguely, the larger the value, the higher the similarty.</source>
        <translation>O algoritmo básico detecta imagens semelhantes de forma rápida, mas aproximada. Quanto maior o valor, maior a semelhança exigida.</translation>
    </message>
    <message>
        <source>Features similarity</source>
        <translation>Semelhança de características</translation>
    </message>
    <message>
        <source>The advanced algorithm detects similar images through feature points in the image. Using this algorithm, detecting simialr images takes more time, but the result will be more accurate. The larger the value, the higher the similarity.</source>
        <translation>O algoritmo avançado detecta imagens semelhantes pelos pontos característicos da imagem. A detecção demora mais, mas o resultado é mais preciso. Quanto maior o valor, maior a semelhança exigida.</translation>
    </message>
    <message>
        <source>No comparision between different types of images</source>
        <translation>Não comparar imagens de tipos diferentes</translation>
    </message>
    <message>
        <source>Compare images with similar size and aspect ratio (within ratio)</source>
        <translation>Comparar imagens com tamanho e proporção parecidos (dentro da proporção)</translation>
    </message>
    <message>
        <source>Select similar images for removal following preset rules below </source>
        <translation>Selecionar imagens semelhantes para remoção pelas regras abaixo </translation>
    </message>
    <message>
        <source>Follow the duplicates removal rule</source>
        <translation>Seguir a regra de remoção de duplicatas</translation>
    </message>
    <message>
        <source>Select high-resolution similar images for removal</source>
        <translation>Selecionar as imagens semelhantes de alta resolução</translation>
    </message>
    <message>
        <source>Select low-resolution similar images for removal</source>
        <translation>Selecionar as imagens semelhantes de baixa resolução</translation>
    </message>
    <message>
        <source>Select high-quality similar images for removal</source>
        <translation>Selecionar as imagens semelhantes de alta qualidade</translation>
    </message>
    <message>
        <source>Select low-quality similar images for removal</source>
        <translation>Selecionar as imagens semelhantes de baixa qualidade</translation>
    </message>
</context>
<context>
    <name>IgnoreList</name>
    <message>
        <source>Remove method</source>
        <translation>Método de remoção</translation>
    </message>
    <message>
        <source>Remove permanently</source>
        <translation>Excluir permanentemente</translation>
    </message>
    <message>
        <source>Move to Folder</source>
        <translation>Mover para uma pasta</translation>
    </message>
    <message>
        <source>Select minimum and maximum file size</source>
        <translation>Tamanho mínimo e máximo dos arquivos</translation>
    </message>
    <message>
        <source>Minimum file size </source>
        <translation>Tamanho mínimo </translation>
    </message>
    <message>
        <source>KB</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>Maximum file size</source>
        <translation>Tamanho máximo</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>Ignore folders and files in the list</source>
        <translation>Ignorar as pastas e arquivos da lista</translation>
    </message>
    <message>
        <source>Add folder</source>
        <translation>Adicionar pasta</translation>
    </message>
    <message>
        <source>Add files</source>
        <translation>Adicionar arquivos</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remover</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Limpar</translation>
    </message>
    <message>
        <source>Support or Ignore</source>
        <translation>Incluir ou ignorar</translation>
    </message>
    <message>
        <source>Scan only file formats:</source>
        <translation>Verificar apenas os formatos:</translation>
    </message>
    <message>
        <source>Ignore scanning file formats:</source>
        <translation>Ignorar os formatos:</translation>
    </message>
    <message>
        <source>Separate extensions with comma, such as txt, avi, dll</source>
        <translation>Separe as extensões com vírgula, por exemplo txt, avi, dll</translation>
    </message>
    <message>
        <source>Ignore system hidden folders and files</source>
        <translation>Ignorar pastas e arquivos ocultos do sistema</translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation>Mover para a Lixeira</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Scanning and removing duplicate files</source>
        <translation>Verificando e removendo arquivos duplicados</translation>
    </message>
    <message>
        <source>Quorix Lokvista</source>
        <translation>Quorix Lokvista</translation>
    </message>
    <message>
        <source>0 folders added</source>
        <translation>0 pastas adicionadas</translation>
    </message>
    <message>
        <source>Files Scanned</source>
        <translation>Arquivos verificados</translation>
    </message>
    <message>
        <source>Duplicates Found</source>
        <translation>Duplicatas encontradas</translation>
    </message>
    <message>
        <source>Found</source>
        <translation>Encontrado</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>Verificar</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Observação</translation>
    </message>
    <message>
        <source>The current scan results have not been saved. Do you want to save the file?</source>
        <translation>Os resultados da verificação atual não foram salvos. Deseja salvar o arquivo?</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>Salvar arquivo</translation>
    </message>
    <message>
        <source>The scan results could not be saved to:
%1</source>
        <translation>Não foi possível salvar os resultados da verificação em:
%1</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Parar</translation>
    </message>
    <message>
        <source>New Scan</source>
        <translation>Nova busca</translation>
    </message>
    <message>
        <source>Show results</source>
        <translation>Resultados</translation>
    </message>
    <message>
        <source>Open Project</source>
        <translation>Abrir projeto</translation>
    </message>
    <message>
        <source>Save Project</source>
        <translation>Salvar projeto</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>User Guide</source>
        <translation>Guia do usuário</translation>
    </message>
    <message>
        <source>Product FAQ</source>
        <translation>Perguntas frequentes</translation>
    </message>
    <message>
        <source>Feedback and Support</source>
        <translation>Feedback e suporte</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>Verificar atualizações</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Sobre</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Novo</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>Abrir arquivo</translation>
    </message>
    <message>
        <source>The project file could not be opened:
%1</source>
        <translation>Não foi possível abrir o arquivo de projeto:
%1</translation>
    </message>
    <message>
        <source>Abnormal Exit Detected During Last Deletion</source>
        <translation>Encerramento anormal na última exclusão</translation>
    </message>
    <message>
        <source>Show Log in File Manager</source>
        <translation>Mostrar registro no gerenciador de arquivos</translation>
    </message>
    <message>
        <source>The program exited unexpectedly during the last batch deletion.</source>
        <translation>O programa foi encerrado inesperadamente durante a última exclusão em lote.</translation>
    </message>
    <message>
        <source>The picture module could not be loaded, so similar images cannot be found and RAW and HEIF pictures cannot be shown. Everything else works as usual.</source>
        <translation>Não foi possível carregar o módulo de imagens, por isso não é possível procurar imagens semelhantes nem mostrar imagens RAW e HEIF. Tudo o resto funciona normalmente.</translation>
    </message>
    <message>
        <source>Language not saved</source>
        <translation>Idioma não salvo</translation>
    </message>
    <message>
        <source>The language could not be saved in %1: %2. The choice holds for this run only.</source>
        <translation>Não foi possível salvar o idioma em %1: %2. A escolha vale apenas até o programa ser fechado.</translation>
    </message>
    <message>
        <source>Files left out because their names are not valid UTF-8: %1</source>
        <translation>Arquivos deixados de fora porque os nomes não são UTF-8 válido: %1</translation>
    </message>
    <message>
        <source>Folders left out with everything in them, because their names are not valid UTF-8: %1</source>
        <translation>Pastas deixadas de fora com todo o seu conteúdo, porque os nomes não são UTF-8 válido: %1</translation>
    </message>
    <message>
        <source>The project was opened without %1 of its entries:</source>
        <translation>O projeto foi aberto sem %1 das suas entradas:</translation>
    </message>
</context>
<context>
    <name>Perferences</name>
    <message>
        <source>General</source>
        <translation>Geral</translation>
    </message>
    <message>
        <source>Duplicate files</source>
        <translation>Arquivos duplicados</translation>
    </message>
    <message>
        <source>Similar images</source>
        <translation>Imagens semelhantes</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Padrão</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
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
        <translation>a sua pasta mudou enquanto o projeto era aberto: %1</translation>
    </message>
    <message>
        <source>its path in the file does not decode (a bad percent code, a NUL byte or text that is not UTF-8): %1</source>
        <translation>o seu caminho no arquivo não pode ser decodificado (um código de porcentagem inválido, um byte NUL ou um texto que não é UTF-8): %1</translation>
    </message>
    <message>
        <source>its path is not a plain absolute path (relative, or with an empty, &quot;.&quot; or &quot;..&quot; part): %1</source>
        <translation>o seu caminho não é um caminho absoluto simples (relativo, ou com uma parte vazia, &quot;.&quot; ou &quot;..&quot;): %1</translation>
    </message>
    <message>
        <source>its group repeats the key of an earlier group: %1</source>
        <translation>o seu grupo repete a chave de um grupo anterior: %1</translation>
    </message>
    <message>
        <source>its group pairs a similar-image entry with a file that is not a picture: %1</source>
        <translation>o seu grupo junta uma entrada de imagem semelhante a um arquivo que não é uma imagem: %1</translation>
    </message>
</context>
<context>
    <name>PxIgnoreListWidget</name>
    <message>
        <source>Select Folder</source>
        <translation>Selecionar pasta</translation>
    </message>
    <message>
        <source>Select Files</source>
        <translation>Selecionar arquivos</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Todos os arquivos (*)</translation>
    </message>
    <message>
        <source>Select folder</source>
        <translation>Selecionar pasta</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erro</translation>
    </message>
</context>
<context>
    <name>PxPreferencesDialog</name>
    <message>
        <source>Settings</source>
        <translation>Configurações</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Geral</translation>
    </message>
    <message>
        <source>Duplicate files</source>
        <translation>Arquivos duplicados</translation>
    </message>
    <message>
        <source>Similar images</source>
        <translation>Imagens semelhantes</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Observação</translation>
    </message>
    <message>
        <source>Settings not saved</source>
        <translation>Configurações não salvas</translation>
    </message>
    <message>
        <source>The settings could not be saved to %1: %2. The previous settings are kept.</source>
        <translation>Não foi possível salvar as configurações em %1: %2. As configurações anteriores foram mantidas.</translation>
    </message>
</context>
<context>
    <name>PxSelectionWidget</name>
    <message>
        <source>No higher priority is left for another folder. Lower the priorities in the list first.</source>
        <translation>Não há mais prioridade maior para outra pasta. Diminua primeiro as prioridades da lista.</translation>
    </message>
    <message>
        <source>%1 is not a number.</source>
        <translation>%1 não é um número.</translation>
    </message>
    <message>
        <source>%1 is added.</source>
        <translation>%1 já está em uso.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erro</translation>
    </message>
</context>
<context>
    <name>QAbout</name>
    <message>
        <source>About</source>
        <translation>Sobre</translation>
    </message>
    <message>
        <source>More Info</source>
        <translation>Saiba mais</translation>
    </message>
    <message>
        <source>Version </source>
        <translation>Versão </translation>
    </message>
    <message>
        <source>Copyright © %1 %2. All rights reserved.</source>
        <translation>Copyright © %1 %2. Todos os direitos reservados.</translation>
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
        <translation>&lt; Voltar</translation>
    </message>
    <message>
        <source>Similar image</source>
        <translation>Imagem semelhante</translation>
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
        <translation>Imagem</translation>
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
        <translation>Pasta</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Outro</translation>
    </message>
    <message>
        <source>Overview</source>
        <translation>Resumo</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Duplicados</translation>
    </message>
    <message>
        <source>Similar</source>
        <translation>Semelhantes</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Pesquisar</translation>
    </message>
    <message>
        <source>Selected</source>
        <translation>Selecionados</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nome</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Tamanho</translation>
    </message>
    <message>
        <source>Count</source>
        <translation>Quantidade</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Tipo</translation>
    </message>
    <message>
        <source>Processing...</source>
        <translation>Processando...</translation>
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
        <translation>arquivos selecionados.</translation>
    </message>
    <message>
        <source>2.8M</source>
        <translation>2.8M</translation>
    </message>
    <message>
        <source>of storage space will be freed up.</source>
        <translation>de espaço em disco serão liberados.</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausar</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Excluir</translation>
    </message>
    <message>
        <source>Loading Data</source>
        <translation>Carregando dados</translation>
    </message>
    <message>
        <source>Data is still loading, please wait...</source>
        <translation>Os dados ainda estão sendo carregados, aguarde...</translation>
    </message>
    <message>
        <source>This scan could not complete the image matching process due to &lt;br&gt;memory and disk space limitations. Please delete duplicate files&lt;br&gt;or select fewer folders and try again. Ensure at least 1GB of &lt;br&gt;memory and 1GB of free space on the system drive is available. &lt;br&gt;For further assistance, contact </source>
        <translation>Esta verificação não pôde concluir a comparação de imagens por falta de &lt;br&gt;memória e espaço em disco. Exclua arquivos duplicados&lt;br&gt;ou selecione menos pastas e tente novamente. Verifique se há pelo menos 1 GB de &lt;br&gt;memória e 1 GB de espaço livre na unidade do sistema. &lt;br&gt;Para obter ajuda, escreva para </translation>
    </message>
    <message>
        <source>Incomplete scan</source>
        <translation>Verificação incompleta</translation>
    </message>
    <message>
        <source>Remove permanently</source>
        <translation>Excluir permanentemente</translation>
    </message>
    <message>
        <source>Move to Folder</source>
        <translation>Mover para uma pasta</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation>Selecionar pasta</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>No Selected Files!</source>
        <translation>Nenhum arquivo selecionado!</translation>
    </message>
    <message>
        <source>No selected</source>
        <translation>Nada selecionado</translation>
    </message>
    <message>
        <source>The current group has no selected files.</source>
        <translation>O grupo atual não tem arquivos selecionados.</translation>
    </message>
    <message>
        <source>Delete Failed</source>
        <translation>Falha ao excluir</translation>
    </message>
    <message>
        <source>Some files could not be deleted. Please check the error messages.</source>
        <translation>Alguns arquivos não puderam ser excluídos. Verifique as mensagens de erro.</translation>
    </message>
    <message>
        <source>Failed to delete the file: %1</source>
        <translation>Não foi possível excluir o arquivo: %1</translation>
    </message>
    <message>
        <source>The file was not found.</source>
        <translation>O arquivo não foi encontrado.</translation>
    </message>
    <message>
        <source>The file type is unsupported.</source>
        <translation>Este tipo de arquivo não é compatível.</translation>
    </message>
    <message>
        <source>Failed to move the file to the recycle bin.</source>
        <translation>Não foi possível mover o arquivo para a lixeira.</translation>
    </message>
    <message>
        <source>Failed to move the file.</source>
        <translation>Não foi possível mover o arquivo.</translation>
    </message>
    <message>
        <source>Permission denied. Please check the file&apos;s access rights.</source>
        <translation>Permissão negada. Verifique as permissões de acesso do arquivo.</translation>
    </message>
    <message>
        <source>The file is currently in use and cannot be deleted.</source>
        <translation>O arquivo está em uso e não pode ser excluído.</translation>
    </message>
    <message>
        <source>An unknown error occurred while deleting the file.</source>
        <translation>Ocorreu um erro desconhecido ao excluir o arquivo.</translation>
    </message>
    <message>
        <source>Select Newest</source>
        <translation>Selecionar os mais recentes</translation>
    </message>
    <message>
        <source>Select Oldest</source>
        <translation>Selecionar os mais antigos</translation>
    </message>
    <message>
        <source>Select by Filename</source>
        <translation>Selecionar pelo nome do arquivo</translation>
    </message>
    <message>
        <source>Select by Priority</source>
        <translation>Selecionar por prioridade</translation>
    </message>
    <message>
        <source>Select high-resolution</source>
        <translation>Selecionar alta resolução</translation>
    </message>
    <message>
        <source>Select low-resolution</source>
        <translation>Selecionar baixa resolução</translation>
    </message>
    <message>
        <source>Select high-quality</source>
        <translation>Selecionar alta qualidade</translation>
    </message>
    <message>
        <source>Select low-quality</source>
        <translation>Selecionar baixa qualidade</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Selecionar tudo</translation>
    </message>
    <message>
        <source>Deselect</source>
        <translation>Desmarcar</translation>
    </message>
    <message>
        <source>Show Only Duplicate Files</source>
        <translation>Mostrar somente arquivos duplicados</translation>
    </message>
    <message>
        <source>Show Only Selected Files</source>
        <translation>Mostrar somente arquivos selecionados</translation>
    </message>
    <message>
        <source>Show All Files</source>
        <translation>Mostrar todos os arquivos</translation>
    </message>
    <message>
        <source>Similarity</source>
        <translation>Semelhança</translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation>Mover para a lixeira</translation>
    </message>
    <message>
        <source>Moving to the folder failed: %1.</source>
        <translation>Falha ao mover para a pasta: %1.</translation>
    </message>
    <message>
        <source>Moving to the trash failed: %1.</source>
        <translation>Falha ao mover para a lixeira: %1.</translation>
    </message>
    <message>
        <source>Deletion failed: %1.</source>
        <translation>Falha ao excluir: %1.</translation>
    </message>
    <message>
        <source>The system&apos;s reason: %1.</source>
        <translation>Motivo informado pelo sistema: %1.</translation>
    </message>
</context>
<context>
    <name>Selection</name>
    <message>
        <source>Scan method</source>
        <translation>Método de verificação</translation>
    </message>
    <message>
        <source>Randomly read parts of the file for comparison to improve scanning efficiency</source>
        <translation>Ler partes aleatórias do arquivo para uma verificação mais rápida</translation>
    </message>
    <message>
        <source>Read the entire file contents to improve accuracy</source>
        <translation>Ler o conteúdo inteiro dos arquivos para mais precisão</translation>
    </message>
    <message>
        <source>Files with the same name and size</source>
        <translation>Arquivos com o mesmo nome e tamanho</translation>
    </message>
    <message>
        <source>Select duplicates for removal following preset rules below</source>
        <translation>Selecionar duplicatas para remoção pelas regras abaixo</translation>
    </message>
    <message>
        <source>Select newest duplicates for removal</source>
        <translation>Selecionar as duplicatas mais recentes</translation>
    </message>
    <message>
        <source>Select oldest duplicates for removal</source>
        <translation>Selecionar as duplicatas mais antigas</translation>
    </message>
    <message>
        <source>Select duplicates for removal by filename</source>
        <translation>Selecionar duplicatas pelo nome do arquivo</translation>
    </message>
    <message>
        <source>Select duplicates for removal from prioritized location</source>
        <translation>Selecionar duplicatas pelo local prioritário</translation>
    </message>
    <message>
        <source>Priority</source>
        <translation>Prioridade</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Caminho</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Adicionar</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remover</translation>
    </message>
    <message>
        <source>The larger the value, the higher priority to delete. Double click to change the value and it&apos;s priority.</source>
        <translation>Quanto maior o valor, maior a prioridade para excluir. Clique duas vezes para alterar o valor e sua prioridade.</translation>
    </message>
    <message>
        <source>Scanning duplicate directories</source>
        <translation>Procurar pastas duplicadas</translation>
    </message>
</context>
<context>
    <name>SplitButton</name>
    <message>
        <source>Delete</source>
        <translation>Excluir</translation>
    </message>
</context>
<context>
    <name>TImageListView</name>
    <message>
        <source>Ignore this item</source>
        <translation>Ignorar este item</translation>
    </message>
    <message>
        <source>Delete this item</source>
        <translation>Excluir este item</translation>
    </message>
    <message>
        <source>Select by Filename</source>
        <translation>Selecionar pelo nome do arquivo</translation>
    </message>
    <message>
        <source>Select by Priority</source>
        <translation>Selecionar por prioridade</translation>
    </message>
    <message>
        <source>Select Newest</source>
        <translation>Selecionar os mais recentes</translation>
    </message>
    <message>
        <source>Select Oldest</source>
        <translation>Selecionar os mais antigos</translation>
    </message>
    <message>
        <source>Select high-quality</source>
        <translation>Selecionar alta qualidade</translation>
    </message>
    <message>
        <source>Select low-quality</source>
        <translation>Selecionar baixa qualidade</translation>
    </message>
    <message>
        <source>Select high-resolution</source>
        <translation>Selecionar alta resolução</translation>
    </message>
    <message>
        <source>Select low-resolution</source>
        <translation>Selecionar baixa resolução</translation>
    </message>
    <message>
        <source>Delete selected</source>
        <translation>Excluir selecionados</translation>
    </message>
    <message>
        <source>Ignore this group</source>
        <translation>Ignorar este grupo</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>Carregando</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Carregando...</translation>
    </message>
    <message>
        <source>Date Created:</source>
        <translation>Data de criação:</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Tamanho:</translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation>Resolução:</translation>
    </message>
    <message>
        <source>Path:</source>
        <translation>Caminho:</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Mostrar no gerenciador de arquivos</translation>
    </message>
</context>
<context>
    <name>TOpenSaveThread</name>
    <message>
        <source>the results hold text that a project file cannot store</source>
        <translation>os resultados contêm texto que um arquivo de projeto não consegue armazenar</translation>
    </message>
    <message>
        <source>an unexpected error stopped the save</source>
        <translation>um erro inesperado interrompeu o salvamento</translation>
    </message>
</context>
</TS>
