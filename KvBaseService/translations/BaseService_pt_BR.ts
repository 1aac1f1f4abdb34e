<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en_US">
<context>
    <name>KvUpdateInfoWndCtrWin</name>
    <message>
        <source>is available!</source>
        <translation>está disponível!</translation>
    </message>
    <message>
        <source>A new version of</source>
        <translation>Uma nova versão do</translation>
    </message>
    <message>
        <source>is now available---you have</source>
        <translation>já está disponível. Você tem a versão</translation>
    </message>
    <message>
        <source>. Would you like to download it now?</source>
        <translation>. Deseja baixá-la agora?</translation>
    </message>
    <message>
        <source>Release notes:</source>
        <translation>Notas da versão:</translation>
    </message>
    <message>
        <source>Skip This Version</source>
        <translation>Ignorar esta versão</translation>
    </message>
    <message>
        <source>Remind Me Later</source>
        <translation>Lembrar mais tarde</translation>
    </message>
    <message>
        <source>Install Update</source>
        <translation>Instalar atualização</translation>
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
        <translation>Atualização de Software</translation>
    </message>
    <message>
        <source>Checking for updates...</source>
        <translation>Procurando atualizações...</translation>
    </message>
    <message>
        <source>You’re up-to-date!</source>
        <translation>Você está atualizado!</translation>
    </message>
    <message>
        <source>is currently the newest version available.</source>
        <translation>é a última versão disponível.</translation>
    </message>
    <message>
        <source>No Internet</source>
        <translation>Sem Internet</translation>
    </message>
    <message>
        <source>Cannot connect to update server.</source>
        <translation>Não foi possível conectar ao servidor de atualização.</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Repetir</translation>
    </message>
    <message>
        <source>Downloading updates...</source>
        <translation>Baixando atualizações...</translation>
    </message>
    <message>
        <source>The new version will be installed to complete the update.</source>
        <translation>A nova versão será instalada para concluir a atualização.</translation>
    </message>
    <message>
        <source>Update Not Verified</source>
        <translation>Atualização não verificada</translation>
    </message>
    <message>
        <source>The downloaded update failed verification and was deleted. Nothing was installed.</source>
        <translation>A atualização baixada não passou na verificação e foi excluída. Nada foi instalado.</translation>
    </message>
    <message>
        <source>Updates are not available in this build.</source>
        <translation>As atualizações não estão disponíveis nesta versão.</translation>
    </message>
    <message>
        <source>The update could not be started.</source>
        <translation>Não foi possível iniciar a atualização.</translation>
    </message>
    <message>
        <source>Download Failed</source>
        <translation>Falha no download</translation>
    </message>
    <message>
        <source>There is not enough free disk space for the update.</source>
        <translation>Não há espaço livre em disco suficiente para a atualização.</translation>
    </message>
    <message>
        <source>The download of the update was cut short.</source>
        <translation>O download da atualização foi interrompido.</translation>
    </message>
    <message>
        <source>The download of the update stalled.</source>
        <translation>O download da atualização parou.</translation>
    </message>
    <message>
        <source>The update server answered with status %1.</source>
        <translation>O servidor de atualização respondeu com o status %1.</translation>
    </message>
    <message>
        <source>The library that checks the update's signature could not be loaded (%1). Nothing was installed.</source>
        <translation>Não foi possível carregar a biblioteca que verifica a assinatura da atualização (%1). Nada foi instalado.</translation>
    </message>
</context>
</TS>
