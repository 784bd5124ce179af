Quicë browî fox jumpó oveò thå lazù doç 
Thió ió underlined texô witè a softhyğhen
Morå wordó herå 
after