/* The carried image, taken in whole from the file VKM310_IMAGE_FILE, followed by 0xFF up to
   the next multiple of 512, and its length without that fill. */
        .section .rodata.vkm310_firmware, "a", @progbits
        .balign 512
        .globl  kFirmwareImage
        .type   kFirmwareImage, @object
kFirmwareImage:
        .incbin VKM310_IMAGE_FILE
.Limage_end:
        /* The section starts 512-aligned, so this pads the image to a multiple of 512. */
        .balign 512, 0xFF
        .size   kFirmwareImage, . - kFirmwareImage

        .balign 4
        .globl  kFirmwareSize
        .type   kFirmwareSize, @object
kFirmwareSize:
        .long   .Limage_end - kFirmwareImage
        .size   kFirmwareSize, 4

        .section .note.GNU-stack, "", @progbits
