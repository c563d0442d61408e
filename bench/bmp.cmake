# Bitmap decoding of a board-size picture against a copy-and-write baseline.
sparkburn_bench(bmpdecoder_bench pictures)
