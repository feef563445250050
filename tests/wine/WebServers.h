#pragma once
// The web servers that the test run started (tests/servers): their ports,
// the folder nginx serves and its access log, as the Windows tests see them.

#include <string>
#include <vector>

struct WebServers {
    unsigned short nginx = 0;    // http, static files with ranges; /slow/ at 16 KiB/s
    unsigned short nginxTls = 0; // https with a certificate of a CA the system does not know
    unsigned short fault = 0;    // the fault server's paths (tests/servers/servers.py)
    unsigned short closed = 0;   // nothing listens there
    std::string root;            // what nginx serves, with a trailing backslash
    std::string accessLog;
    std::string faultLog; // the fault server's /pkg/ requests
};

// Read once from the folder LOADER_WEB_SERVERS names; fails the test (and
// gives zero ports) when the servers were not started.
const WebServers& TheWebServers();

// One request as nginx logged it.
struct ServedRequest {
    std::string uri;
    unsigned long status = 0;
    unsigned long long bodyBytes = 0;
};
std::vector<ServedRequest> ServedRequests();

// One /pkg/ request as the fault server logged it.
struct FaultRequest {
    std::string path; // as asked, "/pkg/RULES/..."
    unsigned long status = 0;
    unsigned long long first = 0; // the first byte sent
    unsigned long long bytes = 0; // body bytes sent
};
std::vector<FaultRequest> FaultRequests();
