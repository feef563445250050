#pragma once
// PackFixture with an update folder of its own inside what nginx serves, its
// address, a publisher's key and a release to publish.

#include "tests/wine/PackFixture.h"
#include "tests/wine/WebServers.h"

#include <string>
#include <vector>

class WebFixture : public PackFixture {
protected:
    // Names the served folder prefix followed by a number of this process,
    // makes the key and lays out releaseFiles in the release.
    void SetUpServed(const char* prefix, const std::vector<std::string>& releaseFiles) {
        PackFixture::SetUp();
        const WebServers& servers = TheWebServers();
        ASSERT_NE(servers.nginx, 0);
        static int folders = 0;
        name = prefix + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++folders);
        served = servers.root + name + "\\";
        address = "http://127.0.0.1:" + std::to_string(servers.nginx) + "/" + name + "/";
        const PackRun key = Pack("keygen " + Quoted(keys / "publisher.key"));
        ASSERT_EQ(key.exitCode, 0u) << key.output;
        publicKey = key.output.substr(0, key.output.find_first_of("\r\n"));
        MakeTree(release.Path(), releaseFiles);
    }

    void TearDown() override {
        RemoveTree(served);
        PackFixture::TearDown();
    }

    // more: further arguments, each with a leading space.
    PackRun Publish(const char* verid, bool signedWithKey = true, const std::string& more = "") {
        return Pack("publish " + Quoted(release.Path()) + " " + Quoted(served) + " --verid " +
                    verid + (signedWithKey ? " --key " + Quoted(keys / "publisher.key") : "") +
                    more);
    }

    TempFolder release{"loader release"};
    TempFolder keys{"loader keys"};
    std::string publicKey;
    std::string name;   // the served folder's name
    std::string served; // the served folder, with a trailing backslash
    std::string address;
};
