/*
 * Turns setting values into Base64 text and back, with a DES key hashed from a pass phrase. Both
 * directions go through one helper that works in place on whole blocks, so padding is added before
 * it and checked and removed after it. Enciphering throws when the cipher fails, while deciphering
 * reports every failure as nullopt, so callers must handle the two differently. libgcrypt is set
 * up on the first key derivation.
 */
#include "platform/IniCipher.h"

#include <QByteArray>
#include <QSettings>
#include <QStringDecoder>
#include <gcrypt.h>
#include <stdexcept>

namespace {
constexpr int kBlock = 8;

void initGcrypt()
{
    // The static initializer runs once per process, even when several threads arrive together.
    static const bool done = [] {
        // Skipped when other code in the process has already finished initializing the library.
        if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
            gcry_check_version(nullptr);
            gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
        return true;
    }();
    (void)done;
}

QByteArray deriveKey(const QString& passPhrase)
{
    initGcrypt();
    const QByteArray utf8 = passPhrase.toUtf8();
    QByteArray digest(32, '\0');
    gcry_md_hash_buffer(GCRY_MD_SHA256, digest.data(), utf8.constData(), size_t(utf8.size()));
    return digest.left(kBlock);
}

// Runs DES-ECB over whole blocks; false when libgcrypt refuses.
bool des(const QString& passPhrase, QByteArray& data, bool encrypt)
{
    // Must stay ahead of the cipher calls, since deriving the key also initializes libgcrypt.
    const QByteArray key = deriveKey(passPhrase);
    gcry_cipher_hd_t h = nullptr;
    if (gcry_cipher_open(&h, GCRY_CIPHER_DES, GCRY_CIPHER_MODE_ECB, 0))
        return false;
    gcry_error_t err = gcry_cipher_setkey(h, key.constData(), size_t(key.size()));
    // A weak key is still a key: the data stay readable with the same pass phrase.
    if (err && gcry_err_code(err) != GPG_ERR_WEAK_KEY) {
        gcry_cipher_close(h);
        return false;
    }
    auto* buf = reinterpret_cast<unsigned char*>(data.data());
    // A null input of length 0 tells libgcrypt to overwrite the buffer in place.
    err = encrypt ? gcry_cipher_encrypt(h, buf, size_t(data.size()), nullptr, 0)
                  : gcry_cipher_decrypt(h, buf, size_t(data.size()), nullptr, 0);
    gcry_cipher_close(h);
    return !err;
}
} // namespace

namespace IniCipher {

QString defaultPassPhrase()
{
    return QStringLiteral("LanzhouColdStore20021");
}

QString passPhrase()
{
    const QByteArray env = qgetenv("KELVORA_INI_PASSPHRASE");
    // A variable that is set but empty counts as unset and falls through to the configuration.
    if (!env.isEmpty())
        return QString::fromUtf8(env);
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("kelvora"),
                             QStringLiteral("kelvora"));
    const QString configured = settings.value(QStringLiteral("Security/IniPassPhrase")).toString();
    return configured.isEmpty() ? defaultPassPhrase() : configured;
}

QString encipher(const QString& plain, const QString& passPhrase)
{
    if (plain.isEmpty())
        return {};
    QByteArray data = plain.toUtf8();
    // Always 1 to 8: 5 bytes get 3 more, 8 bytes get 8 more.
    const int pad = kBlock - data.size() % kBlock;
    data.append(QByteArray(pad, char(pad)));
    if (!des(passPhrase, data, true))
        throw std::runtime_error("the DES cipher is not available");
    return QString::fromLatin1(data.toBase64());
}

std::optional<QString> decipher(const QString& text, const QString& passPhrase)
{
    const QString trimmed = text.trimmed();
    // An empty string here is a success, distinct from nullopt.
    if (trimmed.isEmpty())
        return QString();
    const auto decoded = QByteArray::fromBase64Encoding(trimmed.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() % kBlock != 0)
        return std::nullopt;
    QByteArray data = decoded.decoded;
    if (!des(passPhrase, data, false))
        return std::nullopt;
    // The unsigned cast keeps bytes above 127 from turning negative where char is signed.
    const int pad = static_cast<unsigned char>(data.back());
    if (pad < 1 || pad > kBlock)
        return std::nullopt;
    for (int i = data.size() - pad; i < data.size(); ++i)
        if (static_cast<unsigned char>(data.at(i)) != pad)
            return std::nullopt;
    data.chop(pad);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString plain = utf8.decode(data);
    // A wrong key can leave valid padding by chance; this catches those results that are not
    // UTF-8.
    if (utf8.hasError())
        return std::nullopt;
    return plain;
}

} // namespace IniCipher
