// qel-pack encrypt / decrypt: the payload cipher on a file or standard input, with the
// data key (default) or the login key.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "src/data/AesEncryptUtil.h"
#include "tools/pack/PackCommand.h"

namespace Qel::Pack {
namespace {

// Adds the encrypt and decrypt sub-commands through one shared function, where a flag picks the
// direction. Each reads its whole input, runs the cipher with the chosen built-in key and writes
// the result to standard output. Input that cannot be read or decrypted gives a message and
// EXIT_BAD_INPUT, with nothing written to standard output.
struct CipherOptions {
    std::string key = "data";  // which built-in key: data or login
    std::string file;          // input file; standard input when empty
};

// Any word other than "login" selects the data key; the option check lets only the two names
// through.
const char* KeyText(const std::string& which) {
    return which == "login" ? AesEncryptUtil::LoginKey : AesEncryptUtil::Key;
}

void AddCipher(CLI::App& root, int& exitCode, bool encrypt) {
    auto options = std::make_shared<CipherOptions>();
    const char* name = encrypt ? "encrypt" : "decrypt";
    CLI::App* cmd =
        root.add_subcommand(name, encrypt ? "Encrypt a file (or standard input) to Base64 text"
                                          : "Decrypt Base64 text from a file (or standard input)");
    cmd->add_option("--key", options->key, "Built-in key to use")->check(CLI::IsMember({"data", "login"}));
    cmd->add_option("FILE", options->file, "Input file (standard input when omitted)");
    // The callback outlives this function, so it shares ownership of options. Copying the name
    // pointer is enough, since it points to a string literal.
    cmd->callback([options, &exitCode, encrypt, name] {
        std::string input, error;
        if (!ReadInput(options->file, input, error)) {
            ReportError(name, error);
            exitCode = EXIT_BAD_INPUT;
            return;
        }
        std::string output;
        if (encrypt) {
            output = AesEncryptUtil::Encrypt(input, KeyText(options->key));
            // Ends the Base64 text with a line break. Decrypted bytes are written unchanged.
            output += '\n';
        } else {
            auto st = AesEncryptUtil::DecryptToBuffer(input, KeyText(options->key), output, 0);
            if (!st) {
                ReportError(name, st.error());
                exitCode = EXIT_BAD_INPUT;
                return;
            }
        }
        // Writes by length, because decrypted data may contain zero bytes.
        std::fwrite(output.data(), 1, output.size(), stdout);
        std::fflush(stdout);
    });
}

void SetupEncrypt(CLI::App& root, int& exitCode) {
    AddCipher(root, exitCode, true);
}
void SetupDecrypt(CLI::App& root, int& exitCode) {
    AddCipher(root, exitCode, false);
}

}  // namespace
}  // namespace Qel::Pack

QEL_PACK_COMMAND("encrypt", Qel::Pack::SetupEncrypt);
QEL_PACK_COMMAND("decrypt", Qel::Pack::SetupDecrypt);
