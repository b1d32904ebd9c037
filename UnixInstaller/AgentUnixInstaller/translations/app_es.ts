<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>InstallerMainWindow</name>
    <message>
        <source>Korvel Agent 9</source>
        <translation>Korvel Agent 9</translation>
    </message>
    <message>
        <source>Agent profile ID:</source>
        <translation>ID del perfil del agente:</translation>
    </message>
    <message>
        <source>Server URL:</source>
        <translation>URL del servidor:</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Siguiente</translation>
    </message>
    <message>
        <source>URL</source>
        <translation>URL</translation>
    </message>
    <message>
        <source>URL is not correct</source>
        <translation>La URL no es correcta</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>The agent profile is incorrect</source>
        <translation>El perfil del agente es incorrecto</translation>
    </message>
    <message>
        <source>Same version</source>
        <translation>Misma versión</translation>
    </message>
    <message>
        <source>Do you want to continue with the installation to update server URL?</source>
        <translation>¿Desea continuar con la instalación para actualizar la URL del servidor?</translation>
    </message>
    <message>
        <source>Agent</source>
        <translation>Agente</translation>
    </message>
    <message>
        <source>The agent version installed is higher than the version you want to install.</source>
        <translation>La versión del agente instalada es superior a la versión que desea instalar.</translation>
    </message>
    <message>
        <source>Installation result</source>
        <translation>Resultado de la instalación</translation>
    </message>
    <message>
        <source>Installation is successful with version </source>
        <translation>La instalación se completó con éxito con la versión </translation>
    </message>
    <message>
        <source>Installation failed</source>
        <translation>La instalación falló</translation>
    </message>
</context>
<context>
    <name>PrivacyPolicyWindow</name>
    <message>
        <source>Korvel Agent 9 - Privacy Policy</source>
        <translation>Korvel Agent 9 - Política de privacidad</translation>
    </message>
    <message>
        <source>&lt;b&gt;Privacy Policy&lt;/b&gt;</source>
        <translation>&lt;b&gt;Política de privacidad&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;Our Privacy Policy covers:&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;- How we collect your personal data&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;- How we use and protect your information&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;- Your rights as a data subject&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;- How to contact us regarding your data&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;By accepting, you authorize the processing of your data&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;in accordance with Law 1581 of 2012 and related regulations.&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;</source>
        <translation>&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;Nuestra Política de Privacidad abarca:&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;- Cómo recopilamos sus datos personales&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;- Cómo usamos y protegemos su información&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;- Sus derechos como titular de los datos&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;- Cómo contactarnos sobre sus datos&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;Al aceptar, usted autoriza el tratamiento de sus datos&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;&#9;de acuerdo con la Ley 1581 de 2012 y sus normas relacionadas.&#10;&#9;&#9;&#9;&#9;&#9;&#9;&#9;</translation>
    </message>
    <message>
        <source>Visit our full policy</source>
        <translation>Consulte nuestra política completa</translation>
    </message>
    <message>
        <source>I accept the terms of the privacy policy</source>
        <translation>Acepto los términos de la política de privacidad</translation>
    </message>
    <message>
        <source>I do not accept the terms of the privacy policy</source>
        <translation>No acepto los términos de la política de privacidad</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Siguiente</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Política de privacidad</translation>
    </message>
    <message>
        <source>You must accept the privacy policy to continue with the installation.</source>
        <translation>Debe aceptar la política de privacidad para continuar con la instalación.</translation>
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
        <translation>¿Qué desea hacer con el agente instalado?</translation>
    </message>
    <message>
        <source>Modify agent settings</source>
        <translation>Modificar la configuración del agente</translation>
    </message>
    <message>
        <source>Uninstall agent</source>
        <translation>Desinstalar el agente</translation>
    </message>
    <message>
        <source>Uninstallation result</source>
        <translation>Resultado de la desinstalación</translation>
    </message>
    <message>
        <source>Agent was successfully uninstalled</source>
        <translation>El agente se desinstaló correctamente</translation>
    </message>
    <message>
        <source>The agent was not uninstalled</source>
        <translation>El agente no se desinstaló</translation>
    </message>
    <message>
        <source>Question</source>
        <translation>Pregunta</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel?</source>
        <translation>¿Está seguro de que desea cancelar?</translation>
    </message>
</context>
</TS>
