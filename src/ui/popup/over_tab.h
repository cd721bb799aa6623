#pragma once
#include <functional>
#include <string>

class QWidget;
namespace tervalo {
void _vul_over_tab(QWidget* frame);

// The link texts and addresses, from the build's maker and contact values.
// "https://tervalo.app/broncode" -> "tervalo.app/broncode".
std::string _adres_zonder_schema(const std::string& url);
// National notation with blanks between the groups: "0612345678" -> "06 1234 5678".
std::string _nummer_nationaal(const std::string& nummer);
// WhatsApp's chat address: "31", "0612345678" -> "https://wa.me/31612345678".
std::string _chat_adres(const std::string& land, const std::string& nummer);

// Replaces the opening of a link's address in the browser (tests); an empty
// function restores the browser.
void zet_url_opener(std::function<void(const std::string&)> opener);
}  // namespace tervalo
