#pragma once

/// The product a module serves; 100 means none.
enum ProductCodes {
    AGENT = 0,
    TABULO = 1,
    METERIX = 6,
    DELVAR = 8,
    PATCHRO = 28,
    HELVIO = 30,
    VOLTARO = 31,
    NONE_PRODUCT = 100,
};
