// What a web source that cannot serve costs a request, beside the bound it
// was given: a server that accepts the connection and never answers (a
// listener of this program's own that never takes its connections, whose
// handshakes the system completes all the same), and a port on which
// nothing listens. Prints median milliseconds over a few rounds.
// Usage: web_bench [ROUNDS]
// Winsock's header goes before any that brings windows.h.
#include <winsock2.h>

#include "web/WebRequest.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr unsigned long kBoundMs = 3000;

// A listening socket on 127.0.0.1 whose connections nobody accepts; its port.
unsigned short Listen(SOCKET& listener, bool keep) {
    listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof(address);
    if (listener == INVALID_SOCKET ||
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        (keep && listen(listener, 64) != 0))
        return 0;
    if (!keep)
        closesocket(listener);
    return ntohs(address.sin_port);
}

double TimedRequest(const CWebSession& session, unsigned short port, WebFailure& failure) {
    WebAddress address;
    address.host = "127.0.0.1";
    address.port = port;
    address.folder = "/";
    WebRequestOptions options;
    options.answerBoundMs = kBoundMs;
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    std::string content;
    failure = ReadWebFile(session, address, "/options.ini", 4096, options, content).failure;
    QueryPerformanceCounter(&end);
    return static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 /
           static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return 1;
    CWebSession session;
    const WebResult opened = session.Open();
    if (!opened.Ok()) {
        std::printf("no session: %s\n", WebResultLine(opened).c_str());
        return 1;
    }
    SOCKET silent = INVALID_SOCKET;
    SOCKET closed = INVALID_SOCKET;
    const unsigned short silentPort = Listen(silent, true);
    const unsigned short closedPort = Listen(closed, false);
    if (silentPort == 0 || closedPort == 0)
        return 1;

    std::vector<double> silentTimes;
    std::vector<double> refusedTimes;
    for (int round = 0; round < rounds; ++round) {
        WebFailure failure;
        silentTimes.push_back(TimedRequest(session, silentPort, failure));
        if (failure != WebFailure::TimedOut)
            std::printf("a silent server gave \"%s\", not a timeout\n", WebFailureName(failure));
        refusedTimes.push_back(TimedRequest(session, closedPort, failure));
        if (failure != WebFailure::Unreachable)
            std::printf("a closed port gave \"%s\", not unreachable\n", WebFailureName(failure));
    }
    std::printf("server that never answers: %.0f ms with a bound of %lu ms (%+.0f ms)\n",
                Median(silentTimes), kBoundMs, Median(silentTimes) - static_cast<double>(kBoundMs));
    std::printf("refused connection: %.1f ms\n", Median(refusedTimes));
    closesocket(silent);
    WSACleanup();
    return 0;
}
