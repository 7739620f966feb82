# Makes the image files the build-setting tests use: cmake -DTOOL=<vkm310-make-image> -DDIR=<dir>
file(MAKE_DIRECTORY "${DIR}/folder")
file(WRITE "${DIR}/empty.bin" "")
execute_process(COMMAND "${TOOL}" --size 600 --out "${DIR}/small.bin" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${TOOL}" --size 4194404 --out "${DIR}/large.bin"
                COMMAND_ERROR_IS_FATAL ANY)
