/*
 * Tells the tests where the local web servers listen and what they were asked. The folder named by
 * LOADER_WEB_SERVERS holds the ports in servers.ini and both logs; it is looked up once, at the
 * first call, so the variable has to be set before that. The log readers take their paths from
 * this shared result but read the logs anew at each call.
 */
#include "tests/wine/WebServers.h"

#include "tests/wine/TestFiles.h"
#include "tests/wine/TestFolders.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <sstream>

namespace {

WebServers Read() {
    WebServers servers;
    char folder[MAX_PATH] = "";
    const DWORD length = GetEnvironmentVariableA("LOADER_WEB_SERVERS", folder, MAX_PATH);
    // 0 means unset or empty; MAX_PATH or more means that the value did not fit, and then the
    // buffer holds no usable path.
    if (length == 0 || length >= MAX_PATH)
        return servers;
    const std::string state = WindowsPathOfUnixPath(folder, true);
    const std::string ini = state + "servers.ini";
    const auto port = [&](const char* name) {
        // A missing file or key gives port 0, which the tests take as "not running".
        return static_cast<unsigned short>(GetPrivateProfileIntA("servers", name, 0, ini.c_str()));
    };
    servers.nginx = port("nginx");
    servers.nginxTls = port("nginxtls");
    servers.fault = port("fault");
    servers.closed = port("closed");
    servers.root = state + "root\\";
    servers.accessLog = state + "access.log";
    servers.faultLog = state + "fault.log";
    return servers;
}

} // namespace

const WebServers& TheWebServers() {
    static const WebServers servers = Read();
    // ADD_FAILURE does not end the test, so callers still have to check the port they need.
    if (servers.nginx == 0 || servers.fault == 0)
        ADD_FAILURE() << "the web servers are not running: the test run starts them "
                         "(ctest's WebServers.Start), which sets LOADER_WEB_SERVERS";
    return servers;
}

std::vector<ServedRequest> ServedRequests() {
    std::vector<ServedRequest> requests;
    for (const std::string& line : SplitLines(ReadFileText(TheWebServers().accessLog))) {
        std::istringstream fields(line);
        ServedRequest request;
        unsigned long long wire = 0;
        // Reading by blanks, "/a.bin 206 50300 50000" gives bodyBytes 50000; the third number is
        // read just to reach the fourth. A line with fewer fields is left out.
        if (fields >> request.uri >> request.status >> wire >> request.bodyBytes)
            requests.push_back(request);
    }
    return requests;
}

std::vector<FaultRequest> FaultRequests() {
    std::vector<FaultRequest> requests;
    for (const std::string& line : SplitLines(ReadFileText(TheWebServers().faultLog))) {
        std::istringstream fields(line);
        FaultRequest request;
        if (fields >> request.path >> request.status >> request.first >> request.bytes)
            requests.push_back(request);
    }
    return requests;
}
