#pragma once

// The stand-in host's own TLS identity: a self-signed certificate for
// "localhost", 127.0.0.1 and ::1 (valid until 2126) and its key, made for the
// stand-in host and its tests only. Trusting the certificate as an authority
// lets a client verify the host like any other.

namespace storyhost {

extern const char* const kTlsCertificate;
extern const char* const kTlsPrivateKey;

} // namespace storyhost
