// Only in the test build of ArtDecoder (ArtDecoder_test_hooks): lets tests hold or crash a
// decode after it took the gate, chosen by ORVANE_DECODER_TEST_HOOK ("hold:<ms>" or "exit").
#pragma once

namespace orvane::decoder_service::test_hooks {

void during_decode();

}  // namespace orvane::decoder_service::test_hooks
