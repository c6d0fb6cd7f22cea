#include "decks/stock_names.h"

namespace tw {

const std::map<std::string, std::string, std::less<>>& koreanStockNames() {
  static const std::map<std::string, std::string, std::less<>> table = {
      {"005930", "Samsung Elec"},
      {"000660", "SK hynix"},
      {"066570", "LG Electronics"},
      {"006400", "Samsung SDI"},
      {"009150", "Samsung Electro-Mech"},
      {"034220", "LG Display"},
      {"009540", "HD KSOE"},
      {"329180", "HD Hyundai Heavy"},
      {"010140", "Samsung Heavy"},
      {"042660", "Hanwha Ocean"},
      {"010620", "HD Hyundai Mipo"},
      {"010950", "S-Oil"},
      {"096770", "SK Innovation"},
      {"078930", "GS Holdings"},
      {"023530", "Lotte Shopping"},
      {"004170", "Shinsegae"},
      {"139480", "E-Mart"},
      {"069960", "Hyundai Dept Store"},
      {"282330", "BGF Retail"},
      {"007070", "GS Retail"},
      {"005380", "Hyundai Motor"},
      {"000270", "Kia"},
      {"012330", "Hyundai Mobis"},
      {"034020", "Doosan Enerbility"},
      {"241560", "Doosan Bobcat"},
      {"267260", "HD Hyundai Electric"},
      {"018880", "Hanon Systems"},
      {"373220", "LG Energy Solution"},
      {"207940", "Samsung Biologics"},
      {"068270", "Celltrion"},
      {"105560", "KB Financial"},
      {"005490", "POSCO Holdings"},
      {"035420", "NAVER"},
  };
  return table;
}

std::string koreanStockName(std::string_view code) {
  const auto& t = koreanStockNames();
  auto it = t.find(code);
  return it == t.end() ? std::string() : it->second;
}

}  // namespace tw
