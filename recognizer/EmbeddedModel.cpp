// Places the committed model file in the program's read-only data; the linker keeps it
// out of memory until a page of it is read.
#ifndef TAVELLE_NGRAM_MODEL_PATH
#error "TAVELLE_NGRAM_MODEL_PATH must name the model file"
#endif

#define TAVELLE_STRINGIFY(x) #x
#define TAVELLE_STRING(x) TAVELLE_STRINGIFY(x)

__asm__(".section .rodata\n"
        ".balign 16\n"
        ".global tavelleNgramModel\n"
        ".type tavelleNgramModel, @object\n"
        "tavelleNgramModel:\n"
        ".incbin \"" TAVELLE_STRING(TAVELLE_NGRAM_MODEL_PATH) "\"\n"
        ".global tavelleNgramModelEnd\n"
        ".type tavelleNgramModelEnd, @object\n"
        "tavelleNgramModelEnd:\n"
        ".byte 0\n"
        ".previous\n");
