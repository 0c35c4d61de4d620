/*
 * Turns a picture compiled into the program as base64 text back into its JPEG bytes, so it needs
 * no file on disk. The compiler joins the adjacent string literals into one array closed by a zero
 * byte, and the decoder runs over that array in a single pass. Nothing is cached: each call
 * allocates and decodes afresh, and the caller owns the returned vector. The header's extern
 * declaration matters here, because a namespace-scope const array would otherwise be private to
 * this source file and other users would fail to link.
 */
#include "Render/GPU/PlaceholderImage.h"

#include <cstring>

#include "Render/Foundation/Packs/Base64.h"

namespace Tolvane::Core {

// A baseline JPEG of 102 x 76 pixels with three channels: a colour-bar test card (2045 bytes).
const char kPlaceholderImageBase64[] =
    "/9j/4AAQSkZJRgABAgAAAQABAAD/"
    "2wBDAAgGBgcGBwgICAgICAkJCQoKCgkJCQkKCgoKCgoMDAwKCgoKCgoKDAwMDA0ODQ0N"
    "DA0ODg8PDxISEREVFRUZGR//"
    "xACqAAEAAwEBAQEBAAAAAAAAAAAABQYHCAMEAgEBAQADAQEBAQEAAAAAAAAAAAAHBQEGAgQD"
    "CBABAAABAw8ICQUBAAAAAAAAAAQDBgGko6JV1BfSFRQHEVMSAgVU09FSQTIWEyFGxMLwgoWBQzNRpTEkIhEAAQMBBQQGCA"
    "YD"
    "AQEAAAAAAQIAA7IyMXJzM1EEIQUREhNxFAZhUpEVQUIiQ4EHI7EkFqKhglNU/8AAEQgATABmAwESAAISAAMSAP/"
    "aAAwDAQAC"
    "EQMRAD8Av4MzMMXYkwKpLLsSYFUlm2OKEQrtyY11Fl25Ma6i7BmGx6kWYioNHqRZiKg8XpyZa6Sy9OTLXSXWxPkenFlopD"
    "R6"
    "cWWikOEl6kmYuosvUkzF1Fhq7EmBdJZdiTAukvyLwwvDiREK7cmNdRZdteNVRdhs7m2dzDY9SLMRUGj1IsxFQfqLWhzo6w"
    "0W"
    "tDnR1h14T5HpxZaKQ0enFlopD/"
    "pyLRhyY6A0WjDkx0Bhq7EmBdJZdiTAukv1s722d7iREK7cmNVRZduTGqouwFwYXBhqNSLN"
    "RUGRqRZqKg8XpyZa6Sy9OTLXSXXBPkenFlopDR6cWWikOEl6kmYuosvUkzF1F9UiIWf3MwxdiTAqksuxJgVSW2NscUIhXb"
    "kx"
    "rqLLtyY11F2DMNj1IsxFQaPUizEVB4vTky10ll6cmWukutifI9OLLRSGj04stFIcJL1JMxdRZepJmLqLDV2JMC6Sy7EmBd"
    "Jf"
    "kXhheHEiIV2141VFl2141VF2GzubZ3MNj1IsxFQaPUizEVB+otaHOjrDRa0OdHWHXhPkenFlopDR6cWWikP+"
    "nItGHJjoDRaM"
    "OTHQGGrsSYF0ll2JMC6S/"
    "WzvbZ3uJEQrtyY1VFl25Maqi7AXBhcGGo1Is1FQZGpFmoqDxenJlrpLL05MtdJdcE+R6cWWikNH"
    "pxZaKQ4SXqSZi6iy9STMXUX1SIhbpf3MwxdiTAqkss/"
    "RJgVSW2NscUIhXbkxrqLLtyY11F2DMNj1IsxFQeR6kWYioPF6cmWu"
    "ksvTky10l1sT7HpxZaKQ0enFlopDhJepJmLqLxZHaScfuLqLDV2JMC6Sy7EmBdJeC8MCOkcQ4kRCu2vGqosu2vGuouw2dz"
    "bO"
    "5hsepFmIqDyPUizEVB+"
    "otaHOjrDRa0OdHWHXhPsenFlopDR6cWWikP8ApyLRhyY6A0QPYw8Psx0Bhq7EmBdJZdiTAukv1s73"
    "vQeHD4uJEQrtyY1VFl25Maqi/"
    "vFwYXBhqNSLNRUHiNSLNRUHi9OTLXSWXpyZa6S64J9j04stFIex6cWWikOEl6kmYuovF6km"
    "Yuou1XyJ2WzqSBudE5JIdSy3ulUf1Xk3/wAv+ZdP775j/wC3+IfvtpNrrfES+s5a+ROy2dSQNzonJJDqWW90rdflbk3Uk/"
    "i/"
    "Iv5j6pdP775iQR23Agg/SLi7LtpOHF1viJfWf7vjzstnUkDc7Rc0MwJsToxzjbh2VZNkXk/6oyR2POynb/"
    "Ql5La2vL3e9p0a"
    "PQjpXlbkvXk/i/Ov5j6xfRb/"
    "AAxxFBQOgqJJ9JfRdvJw4uu5fPLP2naK63V6Oh51fHnZbOpIG53Sd5TN7aP+R4rdrnE+VuTd"
    "dH8a5aTaO12+w7OLsRMtRCSeCiEnuUegj2P87iDsPT7HjmN47XVuSwG7XtJo2rqyPul26dw3fqIHUuQkX+"
    "h8wOd8x6UjtuHS"
    "BZFz6Qflp5RUAo8tPSoBR/UVeriT7XXjzFzXgPEbBZFzwnG8drq3JYCn40jNbYSeC6dW47v1V/"
    "R8qvj6H4E0hSON6eP4ji7A"
    "/lp5RCVH3aeCSR+oq8B57538jWvHHgPiH8Hi7jvLKxDc088ih+pZb3SjxXJOXdZf6PzK+b0vtPdW5cT2V/"
    "G8viT5d5SFKHh7"
    "lED6jcC+j8NEST1bz0+1+ni7jvLKxDc0jo+R3JHy9ijZ07Wn000/1o/"
    "emlxaeScuCknseIUCPq+IL6Lm26w7r2PZJ6vW6enj"
    "sfNny9ytIKhu/FAK0nrHgpPEH2u83qJCAAkdAUCD3F7XiiB1NclcNlPjmcfL6mhOYWg33eAlI69yQBw+ADoPG7x6/"
    "wDp8Gfz"
    "K83JJSOZDoQShI7NPBKT0Aex3v8AVuTEk+GvJJ+o3l6tiiB1NclcNlPjmcfL6mhOYX533eOqr670kXeh0Hjd49f/"
    "AE6JP5l+"
    "bitA95DitI00/Eu9/q3JgQfDXEEfUbw47G8drrCTwEfppfAdy3cqUepeom/"
    "0v931yfNPOihB8VehJsj4h1A4ADYAB3ByGN47"
    "XWEngPik/wDrTpfgNy3cEEI4ggjj8RxD/"
    "d2580c5II8TwIIP0i4uofSN7eadrKrjroY3v50J5Ub1NFHFaj4fcy3HmjnIAA3n"
    "gAAPpFwudQ/zMMZJPRxJJPeX+j/g6BnzjMDMz2jMF6w/TvbDMF6w/"
    "TvbFfzT7X4tzT7X4ux5V938G5V938Hs4r2dkzDRaTiH"
    "7sLScQ/dviO8N8R3h8QjrxZThH7MLKcI/Z2vwHcwuHcw1meuP4p+L5/dOKfi+f3VNz77H/Tc++x/0/k335G335HHCnZ/"
    "IzAz"
    "MwMzP1ku37El2/YZmf4lO9T8dhKd6n47BmZ//9k=";

std::vector<uint8_t> DecodePlaceholderImage() {
    // Counts the characters up to the closing zero byte, which is not part of the text. The
    // padding sign at the end is counted, so the length stays a multiple of four.
    const size_t length = std::strlen(kPlaceholderImageBase64);
    // Four characters carry three bytes, so this is room for the unpadded maximum plus one byte.
    // For a picture of 2045 bytes the text has 2728 characters and the buffer gets 2728 / 4 * 3 +
    // 1 = 2047 bytes. The extra byte also means the vector is never empty before decoding.
    std::vector<uint8_t> bytes(length / 4 * 3 + 1);
    const size_t decoded = base64_decode(kPlaceholderImageBase64, length, bytes.data());
    // Cuts the buffer to the count the decoder reported, 2045 of the 2047 bytes in that case.
    // Without this the surplus zero bytes would be handed out as part of the JPEG.
    bytes.resize(decoded);
    return bytes;
}

}  // namespace Tolvane::Core
