// HTTPS certificates are verified: a loopback TLS server with a self-signed certificate
// is refused by the client, so nothing is sent over an unauthenticated connection.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>

#include "engine/io/Http.h"

namespace Eng {
namespace {

// Accepts TLS connections on 127.0.0.1 with a freshly made self-signed certificate and
// answers any request that gets through with "200 trusted".
class SelfSignedTlsServer {
public:
    // Prepares everything the thread uses before starting it: key and certificate, then the TLS
    // context, then the listening socket, whose port is chosen by the system and read back for
    // Url.
    SelfSignedTlsServer() {
        mKey = EVP_EC_gen("P-256");
        mCert = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(mCert), 1);
        // Valid from now for 3600 seconds, so an expired certificate is not what makes the client
        // refuse.
        X509_gmtime_adj(X509_getm_notBefore(mCert), 0);
        X509_gmtime_adj(X509_getm_notAfter(mCert), 3600);
        X509_set_pubkey(mCert, mKey);
        X509_NAME* name = X509_get_subject_name(mCert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer equals subject and the signature is made with the certificate's own key, so no
        // certificate authority vouches for it.
        X509_set_issuer_name(mCert, name);
        X509_sign(mCert, mKey, EVP_sha256());
        mCtx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(mCtx, mCert);
        SSL_CTX_use_PrivateKey(mCtx, mKey);

        mFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(mFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(mFd, 8);
        socklen_t len = sizeof addr;
        ::getsockname(mFd, reinterpret_cast<sockaddr*>(&addr), &len);
        mPort = ntohs(addr.sin_port);
        mThread = std::thread([this] { Loop(); });
    }
    // The order matters. The flag is set first, then shutdown wakes the thread blocked in accept,
    // and join waits for it to end. Only then are the socket and the TLS context released, because
    // Loop uses both.
    ~SelfSignedTlsServer() {
        mStop = true;
        ::shutdown(mFd, SHUT_RDWR);
        mThread.join();
        ::close(mFd);
        SSL_CTX_free(mCtx);
        X509_free(mCert);
        EVP_PKEY_free(mKey);
    }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(mPort) + "/"; }

private:
    void Loop() {
        while (!mStop) {
            int c = ::accept(mFd, nullptr, nullptr);
            if (c < 0) return;
            SSL* ssl = SSL_new(mCtx);
            SSL_set_fd(ssl, c);
            // Only a completed handshake returns 1. A client that rejects the certificate skips
            // the reply, and the loop goes on to the next connection.
            if (SSL_accept(ssl) == 1) {
                char buf[4096];
                SSL_read(ssl, buf, sizeof buf);
                const char reply[] =
                    "HTTP/1.1 200 OK\r\nContent-Length: 7\r\nConnection: close\r\n\r\ntrusted";
                // The minus one leaves out the string's closing zero, so the body is the seven
                // bytes that Content-Length announces.
                SSL_write(ssl, reply, sizeof reply - 1);
                SSL_shutdown(ssl);
            }
            // SSL_free does not close a descriptor given through SSL_set_fd, so the socket is
            // closed separately.
            SSL_free(ssl);
            ::close(c);
        }
    }

    EVP_PKEY* mKey = nullptr;        // the server's key
    X509* mCert = nullptr;           // its self-signed certificate
    SSL_CTX* mCtx = nullptr;         // TLS settings
    int mFd = -1;                    // listening socket
    int mPort = 0;                   // bound port
    std::atomic<bool> mStop{false};  // set by the destructor
    std::thread mThread;             // runs Loop
};

TEST(HttpsVerificationTest, SelfSignedCertificateIsRefused) {
    SelfSignedTlsServer server;
    HttpClient client;
    std::optional<HttpResponse> result;
    client.Send({.url = server.Url(), .onDone = [&](const HttpResponse& r) { result = r; }});
    ASSERT_TRUE(client.WaitIdle(20));
    client.Poll();
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->ok());
    // The connection fails during the handshake, before any HTTP answer, so there is no status.
    // The words in `error` then tell a certificate refusal from other connection failures.
    EXPECT_EQ(result->status, 0);
    EXPECT_NE(result->body, "trusted");
    EXPECT_NE(result->error.find("certificate"), std::string::npos) << result->error;
}

}  // namespace
}  // namespace Eng
