#include "CORE/Business/User/GUI/LocalizedStrings.h"

#include <wx/intl.h>

namespace Korvel::CORE {

Lang DetectSystemLanguage(int toolkitLanguage) {
    switch (toolkitLanguage) {
        case wxLANGUAGE_ENGLISH:
        case wxLANGUAGE_ENGLISH_UK:
        case wxLANGUAGE_ENGLISH_US:
        case wxLANGUAGE_ENGLISH_CANADA:
            return ENGLISH;
        case wxLANGUAGE_PORTUGUESE:
        case wxLANGUAGE_PORTUGUESE_BRAZILIAN:
            return PORTUGUESE;
        default:
            return SPANISH;
    }
}

Lang DetectSystemLanguage() { return DetectSystemLanguage(wxLocale::GetSystemLanguage()); }

LocalizedStrings GetLocalizedStrings(Lang language) {
    const auto text = [](const char* utf8) { return wxString::FromUTF8(utf8); };
    switch (language) {
        case ENGLISH:
            return {
                "",
                "Remote Control Connection",
                "There is a request for a remote connection.",
                "Please confirm to allow the remote connection to start.",
                "Cancel",
                "Accept",
                "Information",
                "",
                "OK",
                "Confirmation",
                "A new update has been installed that requires restarting the device.\nWould you like to restart now?",
                "Survey",
                "A survey is available.\nWould you like to complete it now?"};
        case PORTUGUESE:
            return {
                "",
                text("Conexão de Controle Remoto"),
                text("Há uma solicitação de conexão remota."),
                text("Confirme para permitir que a conexão remota seja iniciada."),
                "Cancelar",
                "Aceitar",
                text("Informação"),
                "",
                "OK",
                text("Confirmação"),
                text("Uma nova atualização foi instalada e requer a reinicialização do dispositivo.\nDeseja reiniciar "
                     "agora?"),
                "Pesquisa",
                text("Uma pesquisa está disponível.\nDeseja respondê-la agora?")};
        default:
            return {
                "",
                text("Conexión de Control Remoto"),
                text("Hay una solicitud de conexión remota."),
                text("Confirma para permitir que la conexión remota se inicie."),
                "CANCELAR",
                "ACEPTAR",
                text("Información"),
                "",
                "OK",
                text("Confirmación"),
                text("Se ha instalado una nueva actualización que requiere reiniciar el dispositivo.\n¿Desea reiniciar "
                     "ahora?"),
                "Encuesta",
                text("Hay una encuesta disponible.\n¿Desea completarla ahora?")};
    }
}

}  // namespace Korvel::CORE
