#pragma once

#include <QByteArray>
#include <QList>

#include <zip.h>

#include <utility>

// Zips made in memory, as Calc makes its package of a copied block: for the
// tests, the fuzz target and the benchmark of the package's reader.
namespace ZipArchive {

// Name and bytes of each file, in order.
using Files = QList<std::pair<QByteArray, QByteArray>>;

enum class Compression
{
    Deflated, // as Calc packs them
    Stored, // so that a fuzzer's mutations reach the files past their checksum
};

// The zip of the files; empty where libzip could not make one.
inline QByteArray of(const Files &files, Compression compression = Compression::Deflated)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (archive == nullptr)
        return {};
    zip_source_keep(buffer);
    for (const auto &[name, data] : files) {
        const zip_int64_t index = zip_file_add(
            archive, name.constData(),
            zip_source_buffer(archive, data.constData(), static_cast<zip_uint64_t>(data.size()), 0), ZIP_FL_OVERWRITE);
        if (compression == Compression::Stored)
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    QByteArray bytes;
    if (zip_close(archive) == 0 && zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        bytes = QByteArray(zip_source_tell(buffer), '\0');
        zip_source_seek(buffer, 0, SEEK_SET);
        zip_source_read(buffer, bytes.data(), static_cast<zip_uint64_t>(bytes.size()));
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return bytes;
}

} // namespace ZipArchive
