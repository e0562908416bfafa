/*
 * Loads starting balances from JSON and checks them strictly. Load reads the bytes and Parse walks
 * the document, using readAmount for each amount. One bad field rejects the whole file: the caller
 * then gets BuiltIn() with an error text, never a mix of file and built-in amounts.
 */
#include "platform/storage/FundsConfig.h"

#include "platform/core/DataPath.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <limits>
#include <sstream>

namespace lap {

namespace {

constexpr int32_t kBuiltInMoney = 5000;

// An amount field: an integer in [0, INT32_MAX]. Returns an error text naming the field, or "".
std::string readAmount(const nlohmann::json& v, const std::string& field, int32_t& out) {
    // The test is on the JSON type and not the value, so 5000.0 is refused although it is whole.
    if (!v.is_number_integer())
        return "field \"" + field + "\" must be a whole number, not " + std::string(v.type_name());
    // Parsed literals without a minus sign are unsigned, so 5000 takes this branch. Comparing as
    // uint64_t before narrowing stops 4294967296 from wrapping to 0.
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
            return "field \"" + field + "\" is " + std::to_string(u) + ", above the largest balance 2147483647";
        out = static_cast<int32_t>(u);
        return {};
    }
    const auto i = v.get<int64_t>();
    if (i < 0) return "field \"" + field + "\" is " + std::to_string(i) + "; a starting balance cannot be negative";
    if (i > std::numeric_limits<int32_t>::max())
        return "field \"" + field + "\" is " + std::to_string(i) + ", above the largest balance 2147483647";
    out = static_cast<int32_t>(i);
    return {};
}

}  // namespace

// Scans the entries because this map's default hash has no lookup by string_view; the file holds
// few names.
int32_t FundsConfig::startingBalance(std::string_view name) const {
    for (const auto& [n, v] : startingBalances)
        if (n == name) return v;
    return defaultStartingBalance;
}

FundsConfig FundsConfig::BuiltIn() {
    FundsConfig c;
    c.startingBalances.emplace("mymoney", kBuiltInMoney);
    c.defaultStartingBalance = 0;
    return c;
}

std::filesystem::path FundsConfig::DefaultFile() {
    return GameDataDir() / "config" / "storage.json";
}

FundsConfig::Loaded FundsConfig::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return {BuiltIn(), "cannot read funds config '" + file.string() + "'; using the built-in starting balances"};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), file.string());
}

FundsConfig::Loaded FundsConfig::Parse(std::string_view json, std::string_view fileForMessages) {
    const std::string where = "funds config '" + std::string(fileForMessages) + "': ";
    // Each failure below returns through this, which discards the half-filled config.
    const auto refuse = [&](const std::string& what) {
        return Loaded{BuiltIn(), where + what + "; using the built-in starting balances"};
    };
    // With exceptions off, a syntax error gives a discarded value that must be tested before use.
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return refuse("not valid JSON");
    if (!doc.is_object()) return refuse("the top level must be an object");
    const auto funds = doc.find("funds");
    if (funds == doc.end()) return refuse("missing field \"funds\"");
    if (!funds->is_object()) return refuse("field \"funds\" must be an object");

    // Starts empty, not from BuiltIn(): a valid file that omits "mymoney" gives it the default
    // balance, not 5000. Both fields are optional, so {"funds": {}} loads with a default of 0.
    FundsConfig c;
    for (const auto& [name, value] : funds->items()) {
        if (name == "defaultStartingBalance") {
            if (std::string e = readAmount(value, "funds.defaultStartingBalance", c.defaultStartingBalance); !e.empty())
                return refuse(e);
        } else if (name == "startingBalances") {
            if (!value.is_object()) return refuse("field \"funds.startingBalances\" must be an object");
            for (const auto& [balance, amount] : value.items()) {
                if (balance.empty()) return refuse("field \"funds.startingBalances\" has an empty balance name");
                int32_t v = 0;
                if (std::string e = readAmount(amount, "funds.startingBalances." + balance, v); !e.empty())
                    return refuse(e);
                c.startingBalances[balance] = v;
            }
        } else {
            // Unknown names are refused, so a misspelt field gives an error and is not silently
            // ignored.
            return refuse("unknown field \"funds." + name + "\"");
        }
    }
    return {std::move(c), {}};
}

}  // namespace lap
