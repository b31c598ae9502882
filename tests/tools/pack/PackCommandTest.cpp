// qel-pack run as a program: encrypt is byte-identical to the openssl command, decrypt
// and md5 behave, bad input exits with status 2 and one line, dump rewrites records.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "src/data/AesEncryptUtil.h"
#include "src/data/PackageReader.h"

namespace fs = std::filesystem;

namespace {

// Runs the qel-pack executable through the shell and judges it by exit status, standard output and
// standard error. A test writes its input with Write, Pack puts the command line together, and
// Shell runs it and returns a ProcResult. Expected results come from the openssl and md5sum
// commands, which must be installed, or from literal text. Each run overwrites the same two
// capture files, but their content is copied into the result, so earlier results stay usable.
struct ProcResult {
    int status;       // exit status
    std::string out;  // standard output
    std::string err;  // standard error
};

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PackCommand : public ::testing::Test {
protected:
    // The process id keeps test programs running at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("qel-pack-test-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    fs::path Write(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before a child process opens it.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    }
    // Runs a shell command line; output is captured through files.
    ProcResult Shell(const std::string& line) {
        // The redirections go last, so `line` may carry its own "<" for standard input.
        std::string cmd = line + " >" + (dir / "out").string() + " 2>" + (dir / "err").string();
        int raw = std::system(cmd.c_str());
        // std::system returns a wait status that has to be unpacked. A command ended by a signal
        // gives -1, which matches no status expected here.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir / "out"), Slurp(dir / "err")};
    }
    ProcResult Pack(const std::string& args) { return Shell(std::string(QEL_PACK_EXE) + " " + args); }
};

TEST_F(PackCommand, EncryptMatchesTheOpensslCommand) {
    // keyName is what the program is told and key is what openssl's key is computed from, so both
    // must mean the same key.
    struct Case {
        const char* text;
        const char* keyName;
        const char* key;
    } cases[] = {{"{\"ResVersion\":1}", "data", AesEncryptUtil::Key},
                 {"夜里十二点，钟声响了。{split}她回头。", "data", AesEncryptUtil::Key},
                 {"密码123", "login", AesEncryptUtil::LoginKey},
                 {"", "data", AesEncryptUtil::Key}};
    for (const auto& c : cases) {
        auto file = Write("plain.txt", c.text);
        // The MD5 digest in hex is 32 digits, which is the 128-bit key that openssl's -K option
        // takes.
        std::string hexKey = AesEncryptUtil::Md5Sum(c.key);
        ProcResult ours = Pack(std::string("encrypt --key ") + c.keyName + " " + file.string());
        ProcResult openssl =
            Shell("openssl enc -aes-128-ecb -K " + hexKey + " -base64 -A -in " + file.string());
        ASSERT_EQ(ours.status, 0) << ours.err;
        ASSERT_EQ(openssl.status, 0) << openssl.err;
        // With -A openssl writes the Base64 on one line without a line end, while the program adds
        // one.
        EXPECT_EQ(ours.out, openssl.out + "\n") << c.text;
        // From standard input too, and back again.
        ProcResult piped =
            Shell(std::string(QEL_PACK_EXE) + " encrypt --key " + c.keyName + " < " + file.string());
        EXPECT_EQ(piped.out, ours.out);
        // The empty text is only encrypted; the way back is tested for the other cases.
        if (*c.text) {
            // The cipher text still ends with its newline, so decrypt has to accept that, and the
            // result must come back without an added one.
            auto cipher = Write("cipher.txt", ours.out);
            ProcResult back = Pack(std::string("decrypt --key ") + c.keyName + " " + cipher.string());
            EXPECT_EQ(back.status, 0);
            EXPECT_EQ(back.out, c.text);
        }
    }
}

TEST_F(PackCommand, BadInputExitsWithStatusTwoAndOneLine) {
    // Valid cipher text that the cases below damage or misuse. Its first 10 characters carry at
    // most 7 bytes, less than one 16-byte AES block.
    const std::string good = AesEncryptUtil::Encrypt("{\"a\":1}", AesEncryptUtil::Key);
    struct Case {
        const char* name;
        std::string bytes;
        const char* args;
    } cases[] = {{"empty", "", "decrypt"},
                 {"not-base64", "!!!!", "decrypt"},
                 {"truncated", good.substr(0, 10), "decrypt"},
                 {"other-key", good, "decrypt --key login"},
                 {"not-json", AesEncryptUtil::Encrypt("nope", AesEncryptUtil::Key), "dump --kind config"},
                 {"wrong-kind", good, "dump --kind content"}};
    for (const auto& c : cases) {
        auto file = Write(c.name, c.bytes);
        ProcResult r = Pack(std::string(c.args) + " " + file.string());
        EXPECT_EQ(r.status, 2) << c.name;
        // Nothing may reach standard output, so a caller that pipes it never takes a partial
        // result for data.
        EXPECT_TRUE(r.out.empty()) << c.name;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
        // rfind with position 0 can only match at the start, so this tests for a prefix.
        EXPECT_EQ(r.err.rfind("qel-pack ", 0), 0u) << r.err;
    }
    EXPECT_EQ(Pack("decrypt " + (dir / "no-such-file").string()).status, 2);
}

TEST_F(PackCommand, Md5PrintsOneLinePerFileLikeMd5sum) {
    auto a = Write("a.txt", "a");
    auto b = Write("中文.txt", "中文");
    ProcResult ours = Pack("md5 " + a.string() + " " + b.string());
    ProcResult md5sum = Shell("md5sum " + a.string() + " " + b.string());
    EXPECT_EQ(ours.status, 0);
    // Compares the whole text, so the two spaces and the path as given must match as well.
    EXPECT_EQ(ours.out, md5sum.out);
    ProcResult missing = Pack("md5 " + a.string() + " " + (dir / "missing").string());
    EXPECT_EQ(missing.status, 2);
    // The line of the readable file is still printed although the second file makes the run fail.
    EXPECT_EQ(missing.out, "0cc175b9c0f1b6a831c399e269772661  " + a.string() + "\n");
}

TEST_F(PackCommand, DumpWritesRecordsBackInDeclarationOrder) {
    // "readdat" and "RESVERSION" must be matched whatever their case, 3.7 is cut to 3, and "extra"
    // disappears. Fields absent from the input are written with their defaults, in a fixed order
    // rather than the input's.
    auto cfg = Write(
        "config.json",
        AesEncryptUtil::Encrypt(R"({"readdat":"r.dat","RESVERSION":3.7,"extra":[1]})", AesEncryptUtil::Key) +
            "\n");
    ProcResult r = Pack("dump --kind config " + cfg.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        r.out,
        R"({"ResVersion":3,"DatVersion":0,"HddVersion":0,"AllResSize":0,"MD5":"","BaseDat":"","ReadDat":"r.dat"})"
        "\n");
    auto content =
        Write("c.dat", AesEncryptUtil::Encrypt(R"([{"conid":1,"skyinfo":{},"zz":0}])", AesEncryptUtil::Key));
    ProcResult c = Pack("dump --kind content " + content.string());
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.out.rfind(R"([{"conid":1,"pconid":0,"uid":0,)", 0), 0u) << c.out;
    // The empty skyinfo object comes back filled in, with skyid -2 rather than 0.
    EXPECT_NE(c.out.find(R"("skyinfo":{"skyid":-2,"zindex":0,"skyfile":""})"), std::string::npos);
    EXPECT_EQ(c.out.find("zz"), std::string::npos);
    auto base = Write("b.dat", AesEncryptUtil::Encrypt(R"({"roles":[{"roleid":1}]})", AesEncryptUtil::Key));
    ProcResult b = Pack("dump --kind base " + base.string());
    // A role given only by its id gets these default texts.
    EXPECT_NE(b.out.find(R"("rolename":"Na","intro":"暂无简介")"), std::string::npos) << b.out;
    auto read =
        Write("r.dat", AesEncryptUtil::Encrypt(R"({"chapters":[{"chapterid":4}]})", AesEncryptUtil::Key));
    EXPECT_EQ(Pack("dump --kind read " + read.string()).out.rfind(R"({"chapters":[{"chapterid":4,)", 0), 0u);
}

}  // namespace
