# Checks the build settings of the built-in data and derives what the build needs from them.
# Also runs on its own for the tests: cmake -DVKM310_SPC=... [-DVKM310_IMAGE=...] -P <this file>
#
# In:  VKM310_IMAGE (path, empty: generated image), VKM310_IMAGE_VERSION, VKM310_SPC
# Out: vkm310_version (the version text), vkm310_image_size (bytes of a given image, else empty)
# Every bad setting stops the configuration with a message naming it.

if(NOT VKM310_SPC MATCHES "^[0-9][0-9][0-9][0-9][0-9][0-9]$")
  message(FATAL_ERROR "VKM310_SPC must be exactly six decimal digits, not \"${VKM310_SPC}\"")
endif()

if(VKM310_IMAGE)
  if(NOT VKM310_IMAGE_VERSION)
    message(FATAL_ERROR "VKM310_IMAGE is set: give its version text in VKM310_IMAGE_VERSION")
  endif()
  set(vkm310_version "${VKM310_IMAGE_VERSION}")
elseif(VKM310_IMAGE_VERSION)
  # The generated image carries the version text it is given.
  set(vkm310_version "${VKM310_IMAGE_VERSION}")
else()
  set(vkm310_version "TQZ0.3.7")
endif()

string(LENGTH "${vkm310_version}" vkm310_version_length)
if(vkm310_version_length GREATER 15)
  message(FATAL_ERROR "VKM310_IMAGE_VERSION \"${vkm310_version}\" has "
                      "${vkm310_version_length} characters; at most 15 are allowed")
endif()
if(NOT vkm310_version MATCHES "^[ -~]+$" OR vkm310_version MATCHES "[\"\\\\]")
  message(FATAL_ERROR "VKM310_IMAGE_VERSION must be printable ASCII without quotes or "
                      "backslashes, not \"${vkm310_version}\"")
endif()

set(vkm310_image_size "")
if(VKM310_IMAGE)
  if(NOT EXISTS "${VKM310_IMAGE}" OR IS_DIRECTORY "${VKM310_IMAGE}")
    message(FATAL_ERROR "VKM310_IMAGE: cannot read the image file \"${VKM310_IMAGE}\"")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E md5sum "${VKM310_IMAGE}"
                  RESULT_VARIABLE vkm310_read_result OUTPUT_QUIET ERROR_QUIET)
  if(NOT vkm310_read_result EQUAL 0)
    message(FATAL_ERROR "VKM310_IMAGE: cannot read the image file \"${VKM310_IMAGE}\"")
  endif()
  file(SIZE "${VKM310_IMAGE}" vkm310_image_size)
  if(vkm310_image_size EQUAL 0)
    message(FATAL_ERROR "VKM310_IMAGE: the image file \"${VKM310_IMAGE}\" is empty")
  endif()
  if(vkm310_image_size GREATER 4194304)
    message(WARNING "VKM310_IMAGE has ${vkm310_image_size} bytes: only its first 4 MB fit "
                    "the modem's flash window and are downloaded")
  endif()
endif()
