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
</context>
<context>
    <name>SplitButton</name>
    <message>
        <source>Delete</source>
        <translation>Excluir</translation>
    </message>
</context>
</TS>
