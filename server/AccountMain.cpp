// warrow-accountd: the account server the parent console logs in to.

#include "server/CAccountServer.h"
#include "server/CCommandLine.h"
#include "server/IAccountStore.h"

#include <cstdio>
#include <cstdlib>

namespace {

// "postgresql://user:secret@host/db?password=x" is shown as
// "postgresql://user:***@host/db?password=***".
std::string WithoutPassword(const std::string& db) {
    if (!IsDatabaseUri(db))
        return db;
    std::string shown = db;
    const auto scheme = shown.find("://") + 3;
    const auto at = shown.find('@', scheme);
    const auto colon = shown.find(':', scheme);
    if (at != std::string::npos && colon != std::string::npos && colon < at)
        shown = shown.substr(0, colon + 1) + "***" + shown.substr(at);
    const auto query = shown.find('?');
    for (auto key = query == std::string::npos ? query : shown.find("password=", query);
         key != std::string::npos; key = shown.find("password=", key + 1)) {
        if (shown[key - 1] != '?' && shown[key - 1] != '&')
            continue;
        const auto value = key + 9;
        const auto end = shown.find('&', value);
        shown.replace(value, end == std::string::npos ? std::string::npos : end - value, "***");
    }
    return shown;
}

bool GetRate(const CCommandLine& args, const char* name, double& perMinute) {
    unsigned long value = static_cast<unsigned long>(perMinute);
    if (!args.GetNumber(name, 0, 1000000, value))
        return false;
    perMinute = static_cast<double>(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    tagServerLimits limits;
    std::vector<CCommandLine::tagOption> options = {
        {"listen", "ADDRESS", "numeric address to listen on (default 127.0.0.1)"},
        {"port", "N", "TCP port, required (18000 in the examples; 0 picks a free one)"},
        {"db", "FILE|URI",
         "account database, required: a file (created when missing) or a postgresql:// URI "
         "(its password through PGPASSWORD or ~/.pgpass: command lines are visible to all)"},
        {"init-db", "", "create the tables in the PostgreSQL database when missing"},
        {"current-version", "A_B_C_D", "clients older than this are told of a new version (default 0_0_0_0)"},
        {"registrations-per-minute", "N",
         "new accounts per address and minute after a burst of 10 (default 2; 0: no limit)"},
        {"help-per-minute", "N",
         "help requests per address and minute after a burst of 5 (default 2; 0: no limit)"},
        {"failures-per-minute", "N",
         "wrong logins per account and minute after a burst of 10, ten times that per address (default 5; 0: "
         "no limit)"},
        {"max-accounts", "N", "refuse registrations beyond this many accounts (default 10000000)"},
    };
    for (auto& o : CCommandLine::CommonOptions(limits))
        options.push_back(o);
    CCommandLine args("warrow-accountd",
                      "Account server of Warrow: logins, new accounts and help requests.\n"
                      "Set WARROW_ACCOUNTD_KEY to encrypt a database file with that key.",
                      options);
    int exitCode = 0;
    if (!args.Parse(argc, argv, exitCode))
        return exitCode;

    unsigned long port = 0;
    std::uint64_t version = 0;
    tagAccountLimits accountLimits;
    if (!args.Get("port") || !args.Get("db")) {
        std::fputs("warrow-accountd: --port and --db are required (see --help)\n", stderr);
        return 2;
    }
    unsigned long maxAccounts = accountLimits.maxAccounts;
    if (!args.GetNumber("port", 0, 65535, port) || !args.GetLimits(limits) ||
        !GetRate(args, "registrations-per-minute", accountLimits.registrationsPerMinute) ||
        !GetRate(args, "help-per-minute", accountLimits.helpPerMinute) ||
        !GetRate(args, "failures-per-minute", accountLimits.failuresPerMinute) ||
        !args.GetNumber("max-accounts", 1, 99999999, maxAccounts))
        return 2;
    accountLimits.maxAccounts = maxAccounts;
    if (!ParseVersionText(args.Get("current-version", "0_0_0_0"), version)) {
        std::fputs("warrow-accountd: --current-version wants four numbers like 1_2_3_4\n", stderr);
        return 2;
    }
    const std::string db = *args.Get("db");
    if (args.Has("init-db") && !IsDatabaseUri(db)) {
        std::fputs("warrow-accountd: --init-db is for a postgresql:// database; a file is set up by itself\n",
                   stderr);
        return 2;
    }

    // One store connection per worker; the first one sets the schema up.
    tagStoreOptions storeOptions;
    const char* key = std::getenv("WARROW_ACCOUNTD_KEY");
    storeOptions.key = key != nullptr ? key : "";
    storeOptions.initDb = args.Has("init-db");
    std::vector<std::unique_ptr<IAccountStore>> stores;
    for (unsigned i = 0; i < limits.workers; ++i) {
        std::string error;
        auto store = OpenAccountStore(db, storeOptions, error);
        if (!store) {
            std::fprintf(stderr, "warrow-accountd: cannot use the database %s: %s\n",
                         WithoutPassword(db).c_str(), error.c_str());
            return 2;
        }
        stores.push_back(std::move(store));
        storeOptions.initDb = false;
    }
    CAccountServer server(std::move(stores), version, limits, accountLimits);
    if (!server.Listen(args.Get("listen", "127.0.0.1"), static_cast<unsigned short>(port)))
        return 1;
    return server.Run();
}
