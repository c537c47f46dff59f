// data.json: the streaming reader and the field table must take any bytes, and what
// the store then writes must read back to the same globals.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/persistence/document_reader.h"
#include "app/persistence/saved_fields.h"
#include "app/shell/config.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string write(const app::GlobalState& state, const app::FieldContext& context) {
    app::JsonWriter out;
    out.beginObject();
    for (const app::SavedField& field : app::savedFields()) field.write(state, out, context);
    out.endObject();
    return out.take();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<app::CatalogueEntry> catalogue = app::pictureCatalogue();
    const app::FieldContext context{
        .configuredLevels = catalogue, .nowSeconds = 1'700'000'000, .newIdentifier = [] { return std::string("id"); }};

    engine::Result<app::DecodedDocument> file = app::readDocument(fuzz::text(data, size));
    if (!file) return 0;
    app::GlobalState state;
    for (const app::SavedField& field : app::savedFields()) field.setDefault(state, context);
    app::applyDocument(std::move(file).value(), state, context);

    // A save must always be readable, and reading it back must give the same file.
    const std::string saved = write(state, context);
    engine::Result<app::DecodedDocument> again = app::readDocument(saved);
    if (!again) fuzz::fail("a saved file does not decode");
    if (!again.value().drawingProblems.empty()) fuzz::fail("a saved drawing has records the reader refuses");
    app::GlobalState reloaded;
    for (const app::SavedField& field : app::savedFields()) field.setDefault(reloaded, context);
    app::Problems problems = app::applyDocument(std::move(again).value(), reloaded, context);
    if (!problems.empty()) fuzz::fail("a saved file has values of the wrong kind");
    if (write(reloaded, context) != saved) fuzz::fail("load and save changed the file");
    return 0;
}
