<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt">
<context>
    <name>InstallerMainWindow</name>
    <message>
        <source>Korvel Agent 9</source>
        <translation>Korvel Agent 9</translation>
    </message>
    <message>
        <source>Agent profile ID:</source>
        <translation>ID do perfil do agente:</translation>
    </message>
    <message>
        <source>Server URL:</source>
        <translation>URL do servidor:</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Avançar</translation>
    </message>
    <message>
        <source>URL</source>
        <translation>URL</translation>
    </message>
    <message>
        <source>URL is not correct</source>
        <translation>A URL não está correta</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>The agent profile is incorrect</source>
        <translation>O perfil do agente está incorreto</translation>
    </message>
    <message>
        <source>Same version</source>
        <translation>Mesma versão</translation>
    </message>
    <message>
        <source>Do you want to continue with the installation to update server URL?</source>
        <translation>Deseja continuar com a instalação para atualizar a URL do servidor?</translation>
    </message>
    <message>
        <source>Agent</source>
        <translation>Agente</translation>
    </message>
    <message>
        <source>The agent version installed is higher than the version you want to install.</source>
        <translation>A versão do agente instalada é superior à versão que você deseja instalar.</translation>
    </message>
    <message>
        <source>Installation result</source>
        <translation>Resultado da instalação</translation>
    </message>
    <message>
        <source>Installation is successful with version </source>
        <translation>A instalação foi concluída com sucesso na versão </translation>
    </message>
    <message>
        <source>Installation failed</source>
        <translation>A instalação falhou</translation>
    </message>
</context>
<context>
    <name>PrivacyPolicyWindow</name>
    <message>
        <source>Korvel Agent 9 - Privacy Policy</source>
        <translation>Korvel Agent 9 - Política de privacidade</translation>
    </message>
    <message>
        <source>&lt;b&gt;Privacy Policy&lt;/b&gt;</source>
        <translation>&lt;b&gt;Política de privacidade&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;Our Privacy Policy covers:&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;- How we collect your personal data&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;- How we use and protect your information&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;- Your rights as a data subject&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;- How to contact us regarding your data&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;By accepting, you authorize the processing of your data&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;in accordance with Law 1581 of 2012 and related regulations.&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;</source>
        <translation>&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;Nossa Política de Privacidade abrange:&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;- Como coletamos seus dados pessoais&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;- Como usamos e protegemos suas informações&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;- Seus direitos como titular dos dados&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;- Como nos contatar sobre seus dados&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;Ao aceitar, você autoriza o tratamento dos seus dados&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;de acordo com a Lei 1581 de 2012 e normas relacionadas.&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;</translation>
    </message>
    <message>
        <source>Visit our full policy</source>
        <translation>Consulte nossa política completa</translation>
    </message>
    <message>
        <source>I accept the terms of the privacy policy</source>
        <translation>Aceito os termos da política de privacidade</translation>
    </message>
    <message>
        <source>I do not accept the terms of the privacy policy</source>
        <translation>Não aceito os termos da política de privacidade</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Avançar</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Política de privacidade</translation>
    </message>
    <message>
        <source>You must accept the privacy policy to continue with the installation.</source>
        <translation>Você deve aceitar a política de privacidade para continuar com a instalação.</translation>
    </message>
</context>
<context>
    <name>UninstallerWindow</name>
    <message>
        <source>Korvel Agent 9 – Uninstall</source>
        <translation>Korvel Agent 9 – Desinstalar</translation>
    </message>
    <message>
        <source>What do you want to do with the installed agent?</source>
        <translation>O que você deseja fazer com o agente instalado?</translation>
    </message>
    <message>
        <source>Modify agent settings</source>
        <translation>Modificar as configurações do agente</translation>
    </message>
    <message>
        <source>Uninstall agent</source>
        <translation>Desinstalar o agente</translation>
    </message>
    <message>
        <source>Uninstallation result</source>
        <translation>Resultado da desinstalação</translation>
    </message>
    <message>
        <source>Agent was successfully uninstalled</source>
        <translation>O agente foi desinstalado com sucesso</translation>
    </message>
    <message>
        <source>The agent was not uninstalled</source>
        <translation>O agente não foi desinstalado</translation>
    </message>
    <message>
        <source>Question</source>
        <translation>Pergunta</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel?</source>
        <translation>Tem certeza de que deseja cancelar?</translation>
    </message>
</context>
</TS>
