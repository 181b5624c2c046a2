#include "http/static_routes.h"
#include "running_server.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path &path, const std::string &bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A published folder over a built-in one, with a secret beside both.
class StaticRoutes : public testing::Test
{
protected:
    void SetUp() override
    {
        _dir = fs::temp_directory_path() /
               ("rader-static-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(_dir);
        writeFile(published() / "app-content/astro/manifest.json", R"({"v":2})");
        writeFile(published() / "tavo-apps.json", R"({"apps":"published"})");
        writeFile(builtIn() / "tavo-apps.json", R"({"apps":"built-in"})");
        writeFile(builtIn() / "vastu-plot/index.html", "<!doctype html><title>Vastu</title>");
        writeFile(builtIn() / "pkg/rader.tar.gz", std::string("\x1f\x8b\0\0", 4));
        writeFile(_dir / "secret.txt", "secret");
        fs::create_symlink(_dir / "secret.txt", published() / "escape.txt");
        fs::create_directory_symlink(_dir, published() / "up");
        http::Router router;
        http::addStaticRoutes(router, {published(), builtIn(), _dir / "missing"});
        _server = std::make_unique<RunningServer>(std::move(router));
    }
    void TearDown() override
    {
        _server.reset();
        fs::remove_all(_dir);
    }
    fs::path published() const { return _dir / "data/static"; }
    fs::path builtIn() const { return _dir / "bundle/static"; }

    fs::path _dir;
    std::unique_ptr<RunningServer> _server;
};

TEST_F(StaticRoutes, PublishedFilesComeBeforeBuiltInOnes)
{
    auto client = _server->client();
    const auto registry = client.Get("/static/tavo-apps.json?t=29567412");
    ASSERT_TRUE(registry);
    EXPECT_EQ(registry->status, 200);
    EXPECT_EQ(registry->body, R"({"apps":"published"})");
    EXPECT_EQ(registry->get_header_value("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(registry->get_header_value("Cache-Control"), "public, max-age=60");

    const auto page = client.Get("/static/vastu-plot/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page->body.find("Vastu"), std::string::npos);

    const auto package = client.Get("/static/pkg/rader.tar.gz");
    ASSERT_TRUE(package);
    EXPECT_EQ(package->get_header_value("Content-Type"), "application/gzip");
    EXPECT_EQ(package->body.size(), 4u);
}

TEST_F(StaticRoutes, NothingOutsideTheFoldersIsServed)
{
    auto client = _server->client();
    for (const char *path :
         {"/static/../secret.txt", "/static/%2e%2e/secret.txt", "/static/..%2fsecret.txt",
          "/static/escape.txt", "/static/up/secret.txt", "/static/%2fetc%2fpasswd",
          "/static/app-content\\..\\..\\secret.txt", "/static/", "/static/nothing.json"}) {
        const auto answer = client.Get(path);
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->status, 404) << path;
        EXPECT_EQ(answer->body.find("secret"), std::string::npos) << path;
    }
}

TEST_F(StaticRoutes, AnUnchangedFileAnswersNotModified)
{
    auto client = _server->client();
    const auto first = client.Get("/static/app-content/astro/manifest.json");
    ASSERT_TRUE(first);
    const std::string tag = first->get_header_value("ETag");
    ASSERT_FALSE(tag.empty());
    const auto again =
        client.Get("/static/app-content/astro/manifest.json", {{"If-None-Match", tag}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 304);
    EXPECT_TRUE(again->body.empty());
}

TEST(StaticContentTypes, FollowTheFileEnding)
{
    const std::pair<const char *, const char *> cases[] = {
        {"a.json", "application/json; charset=utf-8"},
        {"a.css", "text/css; charset=utf-8"},
        {"a.js", "text/javascript; charset=utf-8"},
        {"a.png", "image/png"},
        {"a.svg", "image/svg+xml"},
        {"a.zip", "application/zip"},
        {"a.tar.gz", "application/gzip"},
        {"a.sig", "application/octet-stream"},
        {"a.txt", "text/plain; charset=utf-8"},
        {"a.exe", "application/octet-stream"},
    };
    for (const auto &[name, type] : cases)
        EXPECT_EQ(http::staticContentType(name), type) << name;
}

// The registry the engine ships is one the client accepts: apps with ids, this program
// among them, and each app's web page beside it.
TEST(BuiltInStatic, RegistryListsTheFamilyWithTheirPages)
{
    const fs::path root = fs::path(RADER_SOURCE_DIR) / "engine/static";
    std::ifstream in(root / "tavo-apps.json");
    const auto registry = nlohmann::json::parse(in);
    ASSERT_TRUE(registry["apps"].is_array());
    EXPECT_EQ(registry["apps"].size(), 16u);
    bool self = false;
    for (const auto &app : registry["apps"]) {
        self = self || app["id"] == "astro";
        const std::string web = app.value("web", app["id"].get<std::string>());
        EXPECT_TRUE(fs::is_regular_file(root / web / "index.html")) << web;
    }
    EXPECT_TRUE(self);
}

// The engine finds its files beside it (a build folder, the desktop package) and, installed
// as /usr/bin/rader-engine, in /usr/share/rader-engine; beside it wins when both are there.
TEST(BuiltInStatic, FoundBesideTheProgramOrInTheSharedFolder)
{
    const fs::path root = fs::path(testing::TempDir()) / ("builtin-static-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path program = root / "usr/bin/rader-engine";
    const fs::path beside = root / "usr/bin/static";
    const fs::path shared = root / "usr/share/rader-engine/static";
    fs::create_directories(program.parent_path());

    EXPECT_EQ(http::builtInStaticDir(program), beside) << "neither there";
    fs::create_directories(shared);
    EXPECT_EQ(http::builtInStaticDir(program), shared);
    fs::create_directories(beside);
    EXPECT_EQ(http::builtInStaticDir(program), beside);
    fs::remove_all(root);
}

} // namespace
